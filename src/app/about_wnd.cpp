/*
 * Builds the about window in its constructor: the child widgets are members placed at fixed pixel
 * positions, then the frame's skin, the logo, the version and the button's skin are filled in.
 * Only the version number can shift, to make room for its translated label. The OK button closes
 * the window, which then frees itself.
 */
#include "app/about_wnd.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/caption_title.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kWidth = 264;
constexpr int kHeight = 152;
constexpr char kVersion[] = "1.127";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

AboutWnd::AboutWnd(QWidget* owner) {
  if (owner != nullptr) {
    // Qt::Window keeps this a top-level window; with a parent and no such flag it would be drawn
    // inside its owner.
    setParent(owner, windowFlags() | Qt::Window);
  }
  // Closing deletes the object, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  for (QWidget* child :
       std::initializer_list<QWidget*>{&ok_, &picture_, &version_, &version_label_, &notice_first_,
                                       &notice_second_, &title_text_}) {
    child->setParent(this);
  }
  ok_.setText(Tr("OK(&O)"));
  ok_.setGeometry(196, kHeight - 3 - 20, 56, 20);
  picture_.setGeometry(20, 48, 48, 48);
  picture_.setAlignment(Qt::AlignCenter);
  version_label_.setText(Tr("Version"));
  // A translation or a wider face than the layout's may need more room than its 40 pixels.
  const int label_width =
      std::max(40, version_label_.fontMetrics().horizontalAdvance(version_label_.text()));
  version_label_.setGeometry(77, 52, label_width, 14);
  // A label 40 pixels wide puts the number at 120; one of 60 puts it at 77 + 60 + 3 = 140, clear
  // of the label.
  version_.setGeometry(std::max(120, 77 + label_width + 3), 52, 159, 14);
  notice_first_.setGeometry(77, 68, kWidth - 5 - 77, 14);
  notice_first_.setText(QStringLiteral("Chat and the social network."));
  notice_second_.setGeometry(77, 84, kWidth - 5 - 77, 14);
  notice_second_.setText(QStringLiteral("\u00a9 2026 the Zarn developers."));
  title_text_.setGeometry(30, 4, kWidth - 60, 16);
  resize(kWidth, kHeight);

  // The window's name in every language; the frame shows the translated title below.
  setWindowTitle(QStringLiteral("关于"));
  skin::SetSkin<ctrls::AnimateNcWindow>(this, "about_window");

  // Six sevenths of the skin's logo.
  const QImage logo = jwbase::GetDataLoader().Get<ui::SpotImage>("logo", ui::SpotImage{}).image;
  if (!logo.isNull()) {
    // The multiplication comes first because 6 / 7 alone is 0 in integers: 56 pixels become 48.
    picture_.setPixmap(
        QPixmap::fromImage(logo.scaled(logo.width() * 6 / 7, logo.height() * 6 / 7,
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  }
  version_.setText(QString::fromLatin1(kVersion));
  ok_.WhenAction = [this] { close(); };

  ctrls::SetCaptionTitle(title_text_, Tr("About"));
  title_text_.setAlignment(Qt::AlignCenter);

  skin::ApplySkin<ctrls::Button>(&ok_, "Button");
}

}  // namespace jwtalk
