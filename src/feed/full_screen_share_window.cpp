/*
 * Builds and runs a modal dialog that posts a story's photo or video as a share with a typed
 * comment. The constructor derives the share type from the story's kind, fills the texts and then
 * measures them to place the controls, so that order matters. Run blocks in the window's own event
 * loop until Break ends it; Share, the close hook and Escape all lead there. Share first hands the
 * REST call to the views' thread pool. The height is shared between the editor's growth hook and
 * PlaceCentred.
 */
#include "feed/full_screen_share_window.h"

#include "appdata/translation_catalogue.h"
#include "base/async_ptr_callback.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/share_publish.h"
#include "base/thread_pool.h"
#include "feed/feed_views_client.h"
#include "feed/work_area.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "social/qtf_escape.h"
#include "ui/ctrl_pos.h"
#include "ui/utf16.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kWidth = 299;
constexpr int kFaceBand = 36;
// The catalogue's key of the "from:" label is garbled; its translations are sound.
constexpr char kFromKey[] = " 1 [! SimSun! @ W +75 from:]";
// The bracket is left open: whoever uses this appends the escaped text and the closing "]".
constexpr char kBodyText[] = "[!SimSun!@(51.51.51)+75 ";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The body of the dialog is light in the built-in skin: its texts, white in the catalogue for a
// dark picture, take the dark ink.
constexpr char kWhiteInk[] = "@W";
constexpr char kBodyInk[] = "@(51.51.51)";

std::string BodyInk(std::string qtf) {
  // The search resumes at the replacement itself, which holds no "@W", so the loop ends.
  // "[!SimSun!@W+75 x]" becomes "[!SimSun!@(51.51.51)+75 x]".
  for (size_t at = qtf.find(kWhiteInk); at != std::string::npos; at = qtf.find(kWhiteInk, at)) {
    qtf.replace(at, sizeof kWhiteInk - 1, kBodyInk);
  }
  return qtf;
}

// A label text of the catalogue without the rich-text marker (code 1) in front.
std::string LabelQtf(const std::string& text) {
  return BodyInk(!text.empty() && text.front() == '\1' ? text.substr(1) : text);
}

// The width the label's text takes on one line, at least `least`.
int LineWidth(QtfView& view, int least) {
  // Wrapping is off while measuring, so that idealWidth gives the unbroken line and not one folded
  // to the widget's present width.
  view.setLineWrapMode(QTextEdit::NoWrap);
  const int width = static_cast<int>(view.document()->idealWidth()) + 4;
  view.setLineWrapMode(QTextEdit::WidgetWidth);
  return std::max(least, width);
}

bool IsPhotoKind(int stype) {
  return stype == 103 || stype == 104 || (stype >= 701 && stype <= 704) || stype == 709;
}

}  // namespace

std::optional<int> FullScreenShareWindow::ShareTypeOf(const Feed& story) {
  if (IsPhotoKind(story.stype)) {
    return kPhotoShare;
  }
  if (story.stype == 110) {
    return kVideoShare;
  }
  return std::nullopt;
}

std::string FullScreenShareWindow::ShortText(const std::string& text, int count) {
  std::u16string wide = ui::Utf8ToWide(text);
  std::string cut = text;
  // The limit counts UTF-16 units and leaves out the dots: with a count of 30, a title of 30 stays
  // whole and one of 31 becomes 30 plus "...".
  if (wide.size() > static_cast<size_t>(count)) {
    cut = ui::WideToUtf8(ui::Utf16Left(wide, static_cast<size_t>(count))) + "...";
  }
  // Escaping comes after the cut, so escape characters don't use up the limit and no escape
  // sequence is split.
  return QtfEscape().Escape(cut);
}

FullScreenShareWindow::FullScreenShareWindow(const Feed& story, FeedSession* session,
                                             int64_t photo_id)
    : story_(story), session_(session), photo_id_(photo_id) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  for (ctrls::AnimatePicButton* box : boxes()) {
    box->hide();
  }
  place_boxes = false;
  WhenClose = [this] { Break(); };
  for (QWidget* hidden : std::initializer_list<QWidget*>{&album_label_, &from_label_, &quote_,
                                                         &album_value_, &owner_value_}) {
    hidden->hide();
  }
  // Must be set before FillTexts, which picks the title and the visible set of fields by it.
  share_type_ = ShareTypeOf(story_).value_or(kPhotoShare);
  FillTexts();
  skin::SetSkin<ctrls::AnimateNcWindow>(this, "window_fullscreen_share");
  for (ctrls::AnimatePicButton* box : boxes()) {
    box->hide();
  }
  PlaceCentred();

  QFont bold = title_.font();
  bold.setBold(true);
  title_.setFont(bold);
  QPalette ink = title_.palette();
  ink.setColor(QPalette::WindowText, Qt::white);
  title_.setPalette(ink);
  ui::Pos(title_).LeftPos(7, 200).TopPos(5, 15);

  // The picture is a whole dialog's face, whose top 36 pixels (as the skin's frames of it
  // declare) are its caption band: the body takes the part below.
  const QImage face = jwbase::GetSkinImage("sharewindowbg").image;
  // The clamp leaves at least one row of the picture: a face 200 high loses 36 rows, one 20 high
  // loses 19, and a missing picture of height 0 loses none.
  const int band = std::min(kFaceBand, std::max(0, face.height() - 1));
  background_.setPixmap(QPixmap::fromImage(face.copy(0, band, face.width(), face.height() - band)));
  background_.setScaledContents(true);
  ui::Pos(background_).HSizePosZ(6, 6).VSizePosZ(26, 6);
  // Puts the picture beneath its sibling widgets, which it would otherwise cover.
  background_.lower();

  // The quote takes the same place as the album row; FillTexts shows only one of the two sets.
  ui::Pos(quote_).LeftPos(11, 263).TopPos(35, quote_.GetStdSize().height());
  // The labels as wide as their words take (60 at least), the values beside them.
  const int label = std::max(LineWidth(album_label_, 60), LineWidth(from_label_, 60));
  ui::Pos(album_label_).LeftPos(11, label).TopPos(35, album_label_.GetStdSize().height());
  ui::Pos(from_label_).LeftPos(11, label).TopPos(80, from_label_.GetStdSize().height());
  ui::Pos(album_value_).LeftPos(11 + label, 263 - label).TopPos(35, 29);
  ui::Pos(owner_value_)
      .LeftPos(11 + label, 263 - label)
      .TopPos(80, owner_value_.GetStdSize().height());

  editor_.SetPrompt(Tr("The reason that I shared..."), QColor(185, 184, 184));
  editor_.WhenEnter = [this] { Share(); };
  ui::Pos(editor_).HSizePosZ(7, 7).TopPosZ(100, editor_.sizeHint().height());
  // The editor hangs from the top and the button from the bottom, so the window must grow by the
  // same difference to keep them apart: 162 plus a change of 18 gives 180.
  editor_.WhenHeightChange = [this](int difference) {
    height_ += difference;
    PlaceCentred();
  };

  share_button_.setText(Tr("Share"));
  ui::Pos(share_button_).RightPosZ(8, 68).BottomPosZ(9, 23);
  share_button_.WhenAction = [this] { Share(); };
  skin::ApplySkin<ctrls::Button>(&share_button_, "publish_share_btn");
}

FullScreenShareWindow::~FullScreenShareWindow() = default;

void FullScreenShareWindow::FillTexts() {
  const QtfEscape qtf;
  title_.setText(Tr(share_type_ == kVideoShare ? "Share video" : "Share photo"));
  const std::string body = kBodyText;
  const std::string from = appdata::Translate(kFromKey);
  album_label_.SetQtf(LabelQtf(appdata::Translate("\1[!SimSun!@W+75 belongs to album:]")));
  // An answer equal to the key counts as untranslated, and the plain English label in the dark ink
  // stands in for it.
  from_label_.SetQtf(from == kFromKey ? body + "from:]" : LabelQtf(from));
  const std::string album = body + ShortText(story_.title, kTitleLength) + "]";
  // The kinds differ in whose name stands beside the album: the story's actor for the first group,
  // the owner for the second. A video has only its title.
  switch (story_.stype) {
    case 103:
    case 104:
    case 702:
    case 703:
      album_value_.SetQtf(album);
      owner_value_.SetQtf(body + qtf.Escape(story_.actorname) + "]");
      break;
    case 701:
    case 704:
    case 709:
      album_value_.SetQtf(album);
      owner_value_.SetQtf(body + qtf.Escape(story_.ownername) + "]");
      break;
    case 110:
      quote_.SetQtf(body + ShortText(story_.title, kVideoTitleLength) + "]");
      break;
    default:
      break;
  }
  const bool photos = share_type_ == kPhotoShare;
  for (QWidget* part :
       std::initializer_list<QWidget*>{&album_label_, &from_label_, &album_value_, &owner_value_}) {
    part->setVisible(photos);
  }
  quote_.setVisible(!photos);
}

void FullScreenShareWindow::PlaceCentred() {
  const QRect area = WorkAreaOf(*this);
  // Moving the centre of a fresh rectangle makes a height change spread evenly up and down.
  QRect placed(0, 0, kWidth, height_);
  placed.moveCenter(area.center());
  setGeometry(placed);
}

int FullScreenShareWindow::Run() {
  // Qt applies a modality only when the window is shown, so it is set before show.
  setWindowModality(Qt::ApplicationModal);
  show();
  activateWindow();
  editor_.setFocus(Qt::OtherFocusReason);
  // Returns the code that Break passes to the loop's exit.
  return loop_.exec();
}

void FullScreenShareWindow::Share() {
  const std::string comment = editor_.toPlainText().toStdString();
  FeedViewsClient* views = GetFeedViewsClient(session_);
  // Without a registered client or a REST client nothing is published, and the dialog still
  // closes.
  std::shared_ptr<jwapi::RestClient> rest = views != nullptr ? views->GetRestClient() : nullptr;
  if (rest != nullptr) {
    // The answer changes nothing here: the dialog is gone by then.
    (void)views->GetThreadPool().Post(jwbase::CreateAsyncPtrCallback<jwapi::SharePublishResponse>(
        [](int32_t, jwapi::SharePublishResponse) {}, std::move(rest),
        &jwapi::RestClient::SharePublish, int32_t{share_type_}, photo_id_, story_.ownerid,
        std::string(), comment));
  }
  Break();
}

void FullScreenShareWindow::Break() {
  // Break may come before Run or more than once; then it only hides the window. The exit takes
  // effect when control is back in the loop, so hide runs before Run returns.
  if (loop_.isRunning()) {
    loop_.exit(kDone);
  }
  hide();
}

void FullScreenShareWindow::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out so that it doesn't block the match; Escape with Ctrl or Alt goes
  // on to the base class.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_Escape && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    Break();
    event->accept();
    return;
  }
  // Keys other than the closing Escape are noted in the accumulator before the base class handles
  // them.
  accumulator().Touch();
  TimeAccumulateUserEvent<ctrls::AnimateNcWindow>::keyPressEvent(event);
}

}  // namespace jwtalk
