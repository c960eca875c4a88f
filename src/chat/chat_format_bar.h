#pragma once

#include "chat/chat_format.h"
#include "chat/my_drop_list.h"
#include "chat/tiny_bar.h"

namespace jwtalk {

class UserConfigManager;

// The format bar over the input editor: the font face and size lists, bold, italic and the
// colour. Each control writes its "chat.format-font-" key; the window follows the keys and
// shows the format back through `Show`. UI thread.
class ChatFormatBar final : public TinyBar {
 public:
  static constexpr int kHeight = TinyButton::kSide + 2 * kAcross;
  // The room right of the face list that the other controls and the window's emoticon button
  // (right 10, 16 wide) need.
  static constexpr int kReserve = 190;

  explicit ChatFormatBar(UserConfigManager& config, QWidget* parent = nullptr);

  // Shows the format without writing it back.
  void Show(const ChatFormat& format);

  [[nodiscard]] MyDropList& faces() { return faces_; }
  [[nodiscard]] MyDropList& sizes() { return sizes_; }
  [[nodiscard]] TinyButton& bold() { return bold_; }
  [[nodiscard]] TinyButton& italic() { return italic_; }
  [[nodiscard]] TinyButton& color() { return color_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Write(const std::string& key, const std::string& value);
  void PickColor();

  UserConfigManager& config_;
  MyDropList faces_;
  MyDropList sizes_;
  TinyButton& bold_;
  TinyButton& italic_;
  TinyButton& color_;
  uint32_t ink_ = 0;
  bool showing_ = false;
};

}  // namespace jwtalk
