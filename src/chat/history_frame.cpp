/*
 * Wraps a contact's conversation history in a framed top-level window and hands it out as a
 * HistoryWindowView. Construction renders the session's lines first, if there is a session, then
 * applies skin, size and title. Each resize fits the history inside the frame's borders, and
 * closing hides the window before the owner is told through the callback.
 */
#include "chat/history_frame.h"

#include "chat/history_window.h"
#include "ctrls/nc_window.h"
#include "ctrls/skin_binder.h"

#include <QCloseEvent>
#include <QTimer>

#include <algorithm>

namespace jwtalk {
namespace {

// The caption band of an unskinned frame.
constexpr int kStockCaption = 24;

class HistoryFrame final : public ctrls::NcWindow, public HistoryWindowView {
 public:
  HistoryFrame(ChatSession* session, DataManager& data, const std::string& jid,
               std::function<void()> closed)
      : history_(&data, jid, this), closed_(std::move(closed)) {
    if (session != nullptr) {
      history_.SetSession(session);
      history_.RenderHistory();
    }
    ctrls::BindWindowSkin(*this, "window_history");
    resize(300, 500);
    SetTitle(QString::fromStdString(jid));
    WhenClose = [this] { close(); };
  }

  void SetRect(const QRect& rect) override { setGeometry(rect); }
  void Show() override { show(); }
  void Raise() override {
    show();
    raise();
    activateWindow();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ctrls::NcWindow::resizeEvent(event);
    // Without a skin, a frame of 300 × 500 leaves the history 300 × 476, starting at y = 24.
    history_.setGeometry(ContentRect());
  }
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    hide();
    // The session deletes this window: leave the event first.
    if (closed_) {
      // The frame is the timer's context object, so the call is dropped if the frame is destroyed
      // before the event loop reaches it.
      QTimer::singleShot(0, this, [this] { closed_(); });
    }
  }

 private:
  // Inside the frame's borders (the caption band above).
  [[nodiscard]] QRect ContentRect() const {
    const ctrls::NcCtrlBase::Style* s = nc_style();
    if (s == nullptr) {
      return rect().adjusted(0, kStockCaption, 0, 0);
    }
    // The skin keeps the border widths as the corners of a rectangle.
    const QRect& b = s->borders;
    // Title height and top border overlap instead of adding up: a border of 4 and a title of 24
    // start the content at y = 24.
    return rect().adjusted(b.left(), std::max(b.top(), s->title_height), -b.right(), -b.bottom());
  }

  HistoryWindow history_;
  std::function<void()> closed_;
};

}  // namespace

std::unique_ptr<HistoryWindowView> CreateHistoryFrame(ChatSession* session, DataManager& data,
                                                      const std::string& jid,
                                                      std::function<void()> closed) {
  return std::make_unique<HistoryFrame>(session, data, jid, std::move(closed));
}

}  // namespace jwtalk
