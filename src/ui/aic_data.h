#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The data of an embedded picture object ("_aic"): "width height mode source link [tip]",
// blank-separated, "_" for no link. Object data comes from outside text (stories, comments,
// messages), so the one writer and the one reader below are the only places that know the
// form: the writer keeps the source and the link one token each, and the reader hands out
// only links a browser may open. Any thread.
struct AicData {
  int width = 0;
  int height = 0;
  int mode = 0;  // the picture's margin in the story forms; 0 elsewhere
  std::string source;
  std::string link;  // http or https; empty for none
  std::string tip;   // shown on hover; may hold blanks

  friend bool operator==(const AicData&, const AicData&) = default;
};

// The data text: bytes up to 0x20 and 0x7F in the source and the link are percent-encoded
// (as an address carries them), an empty source is written "-" and an empty link "_".
[[nodiscard]] std::string WriteAicData(const AicData& data);

// The fields of a data text; nullopt when it has no three numbers and a source. A link that is
// not an http or https address (compared without case) is dropped; the tip is the rest of the
// text after the link, trimmed.
[[nodiscard]] std::optional<AicData> ReadAicData(std::string_view text);

// Whether a link target is an http or https address (scheme compared without case).
[[nodiscard]] bool IsWebLink(std::string_view target);

}  // namespace ui
