#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

class UserConfigManager;

// One character format of the conversation views: the framework's face number, height in
// pixels, flags and ink. Colours are 0x00BBGGRR (red in the low byte), as the configuration
// holds them.
struct ChatFormat {
  int face = 0;
  std::string face_name;  // a family by name (a sender's), which takes the place of `face`
  int height = 0;
  bool bold = false;
  bool italic = false;
  uint32_t ink = 0;
  bool loaded = false;
};

// Points of the configuration and of messages against pixels of the formats.
[[nodiscard]] int PointsToPixels(int points);
[[nodiscard]] int PixelsToPoints(int pixels);

// The defaults of one of the ten formats.
struct ChatFormatDefaults {
  const char* prefix;  // "chat.format-font-" ...
  uint32_t ink;
  int height;
  bool bold;
  bool italic;
};

// Fills `format` once from the user's "<prefix>face", "size", "color", "bold" and "italic",
// each falling back to the defaults. Without a face "tahoma" is taken, else "SimSun", else
// face 0; a named face the machine lacks is face 0 too.
void LoadFormat(UserConfigManager& config, ChatFormat& format, const ChatFormatDefaults& defaults);

// The ink of the link format: the skin's highlight colour.
[[nodiscard]] uint32_t LinkInk();

// The rows of the ten formats.
inline constexpr ChatFormatDefaults kFontFormat{"chat.format-font-", 0x000000, 14, false, false};
inline constexpr ChatFormatDefaults kSelfNameFormat{"chat.format-self-name-", 0x3BB23B, 11, true,
                                                    false};
inline constexpr ChatFormatDefaults kTimeFormat{"chat.format-time-", 0xA1A69D, 9, false, false};
inline constexpr ChatFormatDefaults kOtherNameFormat{"chat.format-other-name-", 0x9D5A39, 11, true,
                                                     false};
inline constexpr ChatFormatDefaults kDefaultFormat{"chat.format-default-", 0x000000, 14, false,
                                                   false};
inline constexpr ChatFormatDefaults kErrFormat{"chat.format-err-", 0x0000FF, 12, false, false};
inline constexpr ChatFormatDefaults kInfoFormat{"chat.format-info-", 0x808080, 12, false, false};
inline constexpr ChatFormatDefaults kSeparatorLineFormat{"chat.format-separatorline-", 0xDDDDDD, 11,
                                                         false, false};
inline constexpr ChatFormatDefaults kAwakeFormat{"chat.format-awake-", 0x7BADEA, 12, false, false};
// The link format's ink is LinkInk(); the value here stands for it.
inline constexpr ChatFormatDefaults kLinkFormat{"chat.format-link-", 0xFF0000, 12, false, false};

}  // namespace jwtalk
