#pragma once

#include "chat/chat_format.h"
#include "ctrls/button.h"

#include <QComboBox>
#include <QWidget>

namespace jwtalk {

class UserConfigManager;

// The format bar over the input editor: the font face and size lists, bold, italic and the
// colour. Each control writes its "chat.format-font-" key; the window follows the keys and
// shows the format back through `Show`. UI thread.
class ChatFormatBar final : public QWidget {
 public:
  static constexpr int kHeight = 26;
  // The room right of the face list that the other controls and the window's emoticon button
  // (right 10, 16 wide) need.
  static constexpr int kReserve = 190;

  ChatFormatBar(UserConfigManager& config, QWidget* parent = nullptr);

  // Shows the format without writing it back.
  void Show(const ChatFormat& format);

  [[nodiscard]] QComboBox& faces() { return faces_; }
  [[nodiscard]] QComboBox& sizes() { return sizes_; }
  [[nodiscard]] ctrls::Button& bold() { return bold_; }
  [[nodiscard]] ctrls::Button& italic() { return italic_; }
  [[nodiscard]] ctrls::Button& color() { return color_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Write(const std::string& key, const std::string& value);

  UserConfigManager& config_;
  QComboBox faces_;
  QComboBox sizes_;
  ctrls::Button bold_;
  ctrls::Button italic_;
  ctrls::Button color_;
  uint32_t ink_ = 0;
  bool showing_ = false;
};

}  // namespace jwtalk
