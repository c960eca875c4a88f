#pragma once

#include "ui/rich_text_view.h"

#include <string>

namespace jwtalk {

class Feed;
class NotifyClient;

// The QTF text of a notice (or of a feed item) in a toast: 230 wide and 50 to 150 high to
// fit the text, with no frame, no scrolling and no context menu. When the text's height
// changes later (a picture in it arrived), the control takes the whole new height. Links open
// in the browser, http and https only.
class AppNotifyCtrl : public ui::RichTextView {
 public:
  AppNotifyCtrl(NotifyClient* client, const std::string& qtf, const Feed* source,
                QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] const std::string& link() const { return link_; }

  void OnLink(const std::string& target);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnTextLaidOut();

  NotifyClient* client_;  // not owned, may be null
  std::string link_;      // the source feed's link
  int text_height_ = 0;   // at the control's width, as last measured
  bool measuring_ = false;  // measuring lays the text out again, which reports once more
};

}  // namespace jwtalk
