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

#include <QPalette>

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

}  // namespace

DownloadPanel::DownloadPanel(QWidget* parent)
    : QWidget(parent), background_(this), icon_(this), view_(this), photo_(this), album_(this) {
  background_.SetImage(appdata::GetAppImage(50));
  icon_.SetImage(appdata::GetAppImage(51));
  MakeWhiteLink(view_, "View big image");
  MakeWhiteLink(photo_, "Download photo");
  MakeWhiteLink(album_, "Download album");
  ui::Pos(background_).SizePos();
  ui::Pos(view_).LeftPos(10, 100).BottomPos(kLinkBottom, kLinkHeight);
  ui::Pos(album_).RightPos(5, 90).BottomPos(kLinkBottom, kLinkHeight);
  ui::Pos(photo_).RightPos(100, 90).BottomPos(kLinkBottom, kLinkHeight);
  ui::Pos(icon_).RightPos(193, 20).BottomPosZ(10, 20);
  photo_.WhenClick = [this] { DownloadPhoto(); };
  album_.WhenClick = [this] { DownloadAlbum(); };
}

DownloadPanel::~DownloadPanel() = default;

void DownloadPanel::SetStory(FeedImagePannel* source, const Feed& story) {
  source_ = source;
  story_ = story;
}

void DownloadPanel::DownloadPhoto() {
  if (source_ == nullptr) {
    return;
  }
  std::string name = jwbase::FileNameFromUrl(source_->GetBigImageUrl());
  if (name.empty()) {
    name = "picture.jpg";
  }
  (void)ctrls::SavePictureAs(window(), source_->GetBigImage(), QString::fromStdString(name));
}

void DownloadPanel::DownloadAlbum() {
  DownloadWndManager& downloads = DownloadWndManager::Instance();
  if (downloads.Activate(story_, false)) {
    return;
  }
  jwbase::ConfigImpl& config = jwbase::UserConfig();
  const QString folder = AskFolder(window(), Tr("\nSelect save path\n").trimmed(),
                                   QString::fromStdString(config.GetString(kImageSaveKey)));
  if (folder.isEmpty()) {
    return;
  }
  if (downloads.DownloadAlbum(story_, folder.toStdString(), QImage())) {
    config.SetValue(kImageSaveKey, folder.toStdString());
  }
}

}  // namespace jwtalk
