/*
 * Runs the window in which a status is typed, measured and published. Each change of the text goes
 * through UpdateCounter, which sets the number, its colour, length_ok_ and the Publish button
 * together. Keys reach Key by three ways: the editor's event filter, the window's own
 * keyPressEvent and the friend window's handler. Publishing hands the text to a thread pool and
 * asks the owner to close at once, so the result arrives through a copied callback that does not
 * depend on the window. The owner decides about closing in WhenClose.
 */
#include "mainwnd/pub_status_wnd.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "base/image_routines.h"
#include "contacts/row_images.h"
#include "ctrls/caption_title.h"
#include "mainwnd/friend_at_wnd.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/status_posting.h"
#include "mainwnd/status_text.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextCursor>

namespace jwtalk {

namespace {

constexpr int kCounterTimer = 1;
constexpr int kWidth = 457;
constexpr int kHeight = 159;
constexpr int kHeadSide = 40;
constexpr int kPostFailureBalloonSeconds = 5;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

PubStatusWnd::PubStatusWnd(MainWndClient& client, const std::string& text) : client_(client) {
  for (QWidget* child :
       std::initializer_list<QWidget*>{&title_, &caption_icon_, &face_, &publish_, &counter_,
                                       &limit_, &editor_, &head_, &at_}) {
    child->setParent(this);
  }
  setWindowFlag(Qt::WindowStaysOnTopHint);
  ctrls::SetCaptionTitle(title_, Tr("Publish status"));
  setWindowTitle(title_.text());
  SetTitle(QString());  // the shadowed title stands in the caption

  editor_.SetMaxLength(kEditorLimit);
  editor_.setFocusPolicy(Qt::StrongFocus);
  editor_.SetUtf8(text);
  editor_.selectAll();
  // Every key the editor gets, pressed or let go, measures the text first.
  editor_.installEventFilter(this);
  editor_.WhenGotFocus = [this] { UpdateCounterLater(); };
  editor_.WhenEscape = [this] { AskClose(); };
  // Connected after the first text is set, so the constructor calls UpdateCounter itself further
  // down.
  connect(&editor_, &QPlainTextEdit::textChanged, this, [this] { UpdateCounter(); });
  skin::ApplySkin<QWidget>(&editor_, "status_reply");
  skin::ApplySkin<ctrls::Button>(&face_, "feed_reply_panel_facebtn");

  face_.WhenAction = [this] { ToggleFacePicker(); };
  publish_.WhenAction = [this] { Publish(); };
  ctrls::NcWindow::WhenClose = [this] { AskClose(); };
  at_.WhenAction = [this] { TypeAt(); };
  for (ctrls::Button* button : {&face_, &at_}) {
    button->setFocusPolicy(Qt::NoFocus);  // the editor keeps the caret
  }

  const QImage& small_icon = appdata::FeedImgs().Get("feed_post_icon16");
  QIcon icon(QPixmap::fromImage(small_icon));
  icon.addPixmap(QPixmap::fromImage(appdata::FeedImgs().Get("feed_post_icon32")));
  setWindowIcon(icon);
  caption_icon_.SetImage(small_icon);

  Layout();
  counter_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  counter_.SetStyle(&counter_ink_);
  limit_.setText(QStringLiteral("/%1").arg(kStatusLimit));
  limit_.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  publish_.setText(Tr("Publish"));
  UpdateCounter();
  skin::ApplySkin<ctrls::Button>(&face_, "statuswnd_face");
  skin::ApplySkin<ctrls::Button>(&publish_, "reply_button");
  skin::SetSkin<ctrls::NcWindow>(this, "status_window");
  skin::ApplySkin<ctrls::Button>(&at_, "feed_reply_panel_atbtn");

  // The friend lists' default head until the main panel has the own picture.
  const QImage own_head = client_.GetOwnHeadImage();
  head_.SetImage(jwbase::RoundCorners(own_head.isNull()
                                          ? contacts::DefaultHead(kHeadSide)
                                          : jwbase::MakeSquareAvatar(own_head, kHeadSide)));

  // Made last, since it works on the finished editor. Keys it does not use itself can be passed to
  // Key through the handler.
  at_wnd_ = std::make_unique<CFriendAtWnd>(
      client_, editor_,
      [this](int key, Qt::KeyboardModifiers modifiers) { return Key(key, modifiers); });
  at_wnd_->WhenActivity = [this] { HideFacePicker(); };
}

PubStatusWnd::~PubStatusWnd() {
  // The order matters: the timers and the event filter call into this window, so they go before
  // any member does. The friend window holds a reference to the editor and must be gone before the
  // editor is destroyed.
  ui::KillAllTimeCallbacks(this);
  editor_.removeEventFilter(this);
  picker_.reset();
  if (at_wnd_) {
    at_wnd_->SetClosing();
    at_wnd_.reset();
  }
}

void PubStatusWnd::Layout() {
  ui::Pos(caption_icon_).LeftPos(8, 16).TopPos(2, 16);
  ui::Pos(title_).HSizePos(30, 60).TopPos(2, 16);
  ui::Pos(head_).LeftPos(8, kHeadSide).TopPos(34, kHeadSide);
  ui::Pos(editor_).HSizePos(52, 8).TopPos(34, 79);
  // The counter and "/140" meet where the counter's text ends; "/140" takes the 28 pixels its
  // text needs, the counter gives up the 4 on its left.
  ui::Pos(counter_).LeftPos(333, 24).TopPos(122, 14);
  ui::Pos(limit_).RightPos(71, 28).TopPos(122, 14);
  ui::Pos(publish_).RightPos(8, 60).TopPos(117, 24);
  // The emoticon and "@" buttons under the editor's left end.
  ui::Pos(face_).LeftPos(52, 20).TopPos(119, 20);
  ui::Pos(at_).LeftPos(76, 20).TopPos(119, 20);
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres the window in the area that panels and docks leave free. An area of 1920 by 1040 at
    // the origin puts it at x = (1920 - 457) / 2 = 731, y = (1040 - 159) / 2 = 440.
    move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
  }
}

void PubStatusWnd::UpdateCounter() {
  const int n = MeasureStatusText(editor_.GetUtf8());
  counter_.setText(QString::number(n));
  // An empty text passes this test but still disables the button below: with a limit of 140, a
  // count of 0 is black and cannot be published, 1 to 140 is black and can, and 141 is dark red
  // and cannot.
  length_ok_ = n <= kStatusLimit;
  const QColor ink = length_ok_ ? QColor(0, 0, 0) : QColor(128, 0, 0);
  counter_ink_ = {ink, ink};
  counter_.SetStyle(&counter_ink_);
  publish_.setEnabled(n >= 1 && n <= kStatusLimit);
}

void PubStatusWnd::UpdateCounterLater() {
  ui::SetTimeCallback(
      this, kCounterDelayMs, [this] { UpdateCounter(); }, kCounterTimer);
}

bool PubStatusWnd::Key(int qt_key, Qt::KeyboardModifiers modifiers) {
  // Other modifiers are masked out, above all the keypad's, so that Enter on the number pad counts
  // as Enter with nothing held.
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool enter = qt_key == Qt::Key_Return || qt_key == Qt::Key_Enter;
  if (enter && (held == Qt::NoModifier || held == Qt::ControlModifier)) {
    // Measured afresh, because calling the action directly passes by the button's disabled state.
    // An Enter with an empty or too long text falls through and returns false, which leaves the
    // key to the caller.
    const int n = MeasureStatusText(editor_.GetUtf8());
    if (n >= 1 && n <= kStatusLimit) {
      publish_.WhenAction();
      return true;
    }
  }
  if (qt_key == Qt::Key_Escape || (qt_key == Qt::Key_W && (held & Qt::ControlModifier)) ||
      (qt_key == Qt::Key_C && (held & Qt::AltModifier))) {
    // The key counts as used even when no WhenClose is set.
    if (WhenClose) WhenClose(true, false);
    return true;
  }
  return false;
}

void PubStatusWnd::keyPressEvent(QKeyEvent* event) {
  if (!Key(event->key(), event->modifiers())) {
    ctrls::NcWindow::keyPressEvent(event);
  }
}

bool PubStatusWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &editor_ &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    // Done before the editor handles the key, so length_ok_ fits the present text when a shortcut
    // publishes.
    UpdateCounter();
    if (event->type() == QEvent::KeyPress) {
      // The window's own keys, which the editor has no use for, are the window's at once.
      const auto* key = static_cast<QKeyEvent*>(event);
      const Qt::KeyboardModifiers held =
          key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // Enter and Escape without a modifier are not taken here; the editor sees them first, and
      // Escape comes back through WhenEscape.
      const bool window_key = (enter && held == Qt::ControlModifier) ||
                              (key->key() == Qt::Key_Escape && held != Qt::NoModifier) ||
                              (key->key() == Qt::Key_W && (held & Qt::ControlModifier)) ||
                              (key->key() == Qt::Key_C && (held & Qt::AltModifier));
      if (window_key) {
        // A false result lets the event go on to the editor, as for Ctrl+Enter with a text of
        // unfit length.
        return Key(key->key(), key->modifiers());
      }
    }
  }
  return ctrls::NcWindow::eventFilter(watched, event);
}

void PubStatusWnd::AskClose() {
  // The first argument is true when the user asks to close and false when the window closes after
  // publishing.
  if (WhenClose) WhenClose(true, false);
}

// Blanks count as text here: a single space makes this false.
bool PubStatusWnd::IsTextEmpty() const { return editor_.toPlainText().isEmpty(); }

void PubStatusWnd::Show() {
  show();
  raise();
  activateWindow();
  editor_.setFocus();
}

void PubStatusWnd::PostToOwnFeed(const std::string& text) {
  // The answer comes after the window has gone: it reaches only what WhenPublished holds now.
  auto report = WhenPublished;
  // The callback captures copies of the report function and the text, and not this, because the
  // window may be destroyed before the answer comes.
  const bool queued = jwtalk::PostToOwnFeed(client_.GetThreadPool(), text, [report, text](bool ok) {
    if (report) report(ok, text);
  });
  // A job that was not queued is reported as failed right here, before this call returns.
  if (!queued && report) {
    report(false, text);
  }
}

void PubStatusWnd::Publish() {
  // Relies on the last UpdateCounter. It stops a text that is too long but not an empty one, which
  // the disabled button and the check in Key keep out.
  if (!length_ok_) {
    return;
  }
  // Posted as typed: the post encodes it on the way, and the main panel shows it as typed.
  PostToOwnFeed(InsertSpaceAfterUrls(TrimLeadingBlanks(editor_.GetUtf8())));
  if (WhenClose) WhenClose(false, false);
}

void PubStatusWnd::ToggleFacePicker() {
  jwtalk::ToggleFacePicker(picker_, *this, face_, /*align_left=*/true,
                           [this](int index) { InsertFace(index); });
}

void PubStatusWnd::InsertFace(int index) {
  const std::vector<std::string>& faces = GetFaceTable();
  // The index comes from the picker and is checked against the table: with 50 faces, 0 to 49
  // insert a text, while -1 and 50 do nothing.
  if (index < 0 || index >= static_cast<int>(faces.size())) {
    return;
  }
  editor_.InsertText(QString::fromStdString(faces[static_cast<size_t>(index)]));
  UpdateCounter();
}

void PubStatusWnd::HideFacePicker() {
  if (picker_ && picker_->isVisible()) {
    // Hidden, not destroyed, so picker_ stays set for the next toggle.
    picker_->hide();
  }
}

void PubStatusWnd::TypeAt() {
  if (!at_wnd_) {
    return;
  }
  editor_.setFocus();
  // A typed "@" is imitated with a full press and release, so that the event filters on the editor
  // see the same as from the keyboard. sendEvent delivers at once and does not take ownership,
  // which is why the events can live on the stack.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_At, Qt::NoModifier, QStringLiteral("@"));
  QCoreApplication::sendEvent(&editor_, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_At, Qt::NoModifier, QStringLiteral("@"));
  QCoreApplication::sendEvent(&editor_, &release);
}

// Takes the client rather than the window, so it can run after the window has closed. Success
// makes the posted text the client's status text; a failure leaves that as it was and shows a
// balloon.
void ShowPublishOutcome(MainWndClient& client, bool ok, const std::string& text) {
  if (ok) {
    client.SetStatusText(text);
  } else {
    client.ShowBalloon(appdata::Translate("Publish status"), appdata::Translate("Fail"),
                       kPostFailureBalloonSeconds);
  }
}

}  // namespace jwtalk
