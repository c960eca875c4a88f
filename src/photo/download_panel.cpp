/*
 * A strip of links over a picture that opens the big image, saves it or downloads its album.
 * SetStory supplies the picture source and the story that the click handlers work on. Saving a
 * photo goes through the save dialog, while an album is handed to the download manager, which is
 * first asked whether it already has that story.
 */
#include "photo/download_panel.h"

#include "appdata/app_images.h"
#include "appdata/translation_catalogue.h"
#include "base/url_text.h"
#include "config/config_impl.h"
#include "ctrls/picture_save.h"
#include "photo/download_wnd_manager.h"
#include "photo/feed_image_pannel.h"
#include "photo/image_view_ctrl.h"
#include "ui/ctrl_pos.h"

#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr char kImageSaveKey[] = "main.image-save-path";
constexpr int kLinkBottom = 10;
constexpr int kLinkHeight = 20;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

void MakeWhiteLink(ctrls::LinkText& link, const char* key) {
  link.setText(Tr(key));
  QPalette palette = link.palette();
  palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
  link.setPalette(palette);
}

int LinkWidth(const ctrls::LinkText& link, int least) {
  return std::max(least, QFontMetrics(link.font()).horizontalAdvance(link.text()) + 4);
}

}  // namespace

DownloadPanel::DownloadPanel(QWidget* parent)
    : QWidget(parent), background_(this), icon_(this), view_(this), photo_(this), album_(this) {
  background_.SetImage(appdata::GetAppImage(50));
  icon_.SetImage(appdata::GetAppImage(51));
  MakeWhiteLink(view_, "View big image");
  MakeWhiteLink(photo_, "Download photo");
  MakeWhiteLink(album_, "Download album");
  ui::Pos(background_).SizePos();
  // 100 and 90 wide, or the text's width where a translation or the font is wider.
  const int view_width = LinkWidth(view_, 100);
  const int album_width = LinkWidth(album_, 90);
  const int photo_width = LinkWidth(photo_, 90);
  // Positions count from the right edge. With both links 90 wide, the album link sits at 5, the
  // photo link at 100 and the icon at 193, so a wider translation pushes its neighbours left
  // instead of covering them.
  const int photo_right = 5 + album_width + 5;
  ui::Pos(view_).LeftPos(10, view_width).BottomPos(kLinkBottom, kLinkHeight);
  ui::Pos(album_).RightPos(5, album_width).BottomPos(kLinkBottom, kLinkHeight);
  ui::Pos(photo_).RightPos(photo_right, photo_width).BottomPos(kLinkBottom, kLinkHeight);
  ui::Pos(icon_).RightPos(photo_right + photo_width + 3, 20).BottomPos(10, 20);
  photo_.WhenClick = [this] { DownloadPhoto(); };
  album_.WhenClick = [this] { DownloadAlbum(); };
}

DownloadPanel::~DownloadPanel() = default;

void DownloadPanel::SetStory(FeedImagePannel* source, const Feed& story) {
  // The source is kept as a plain pointer and not owned; it has to stay alive while the links can
  // be clicked, or be replaced by null.
  source_ = source;
  story_ = story;
}

void DownloadPanel::DownloadPhoto() {
  if (source_ == nullptr) {
    return;
  }
  std::string name = jwbase::FileNameFromUrl(source_->GetBigImageUrl());
  // An address that yields no file name still needs a proposal for the dialog.
  if (name.empty()) {
    name = "picture.jpg";
  }
  (void)ctrls::SavePictureAs(window(), source_->GetBigImage(), QString::fromStdString(name));
}

void DownloadPanel::DownloadAlbum() {
  DownloadWndManager& downloads = DownloadWndManager::Instance();
  // When this succeeds, the user is not asked for a folder again.
  if (downloads.Activate(story_, false)) {
    return;
  }
  jwbase::ConfigImpl& config = jwbase::UserConfig();
  // The line breaks belong to the translation key; trimmed takes them off the title.
  const QString folder = AskFolder(window(), Tr("\nSelect save path\n").trimmed(),
                                   QString::fromStdString(config.GetString(kImageSaveKey)));
  // No folder was chosen, so nothing starts and the remembered path stays.
  if (folder.isEmpty()) {
    return;
  }
  // The path is remembered only once the download was accepted, so a refused folder is not offered
  // next time.
  if (downloads.DownloadAlbum(story_, folder.toStdString(), QImage())) {
    config.SetValue(kImageSaveKey, folder.toStdString());
  }
}

}  // namespace jwtalk
