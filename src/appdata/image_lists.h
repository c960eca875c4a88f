#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace appdata {

// One picture of a compiled-in image list: its name, size and the two spots (the hot spot of a
// cursor and the second spot that fixes the margins of a stretched picture; (0,0) when none).
struct ImageItem {
  std::string_view name;
  int width = 0;
  int height = 0;
  QPoint hot_spot;
  QPoint second_spot;
};

// A named, ordered list of pictures, reached by name or index. Lists live for the process and
// are read-only, so any thread may read them. A list with a pixel pack (a compiled-in resource,
// see image_pack.h) answers its drawn pictures, each unpacked when it is first asked for and
// kept from then on; a list without one answers a transparent picture of each listed size.
class ImageList {
 public:
  ImageList(std::string_view class_name, std::span<const ImageItem> images,
            std::string_view pixel_pack = {});

  [[nodiscard]] std::string_view class_name() const { return class_name_; }
  [[nodiscard]] int GetCount() const { return static_cast<int>(images_.size()); }
  // The index of the picture of that name; -1 when there is none.
  [[nodiscard]] int Find(std::string_view name) const;
  [[nodiscard]] const ImageItem& Item(int index) const { return images_[index]; }
  [[nodiscard]] QImage Get(int index) const;
  // A null image when the list has no picture of that name.
  [[nodiscard]] QImage Get(std::string_view name) const;
  // How many pictures of the pack have been unpacked so far.
  [[nodiscard]] int UnpackedCount() const;

 private:
  std::string_view class_name_;
  std::span<const ImageItem> images_;
  std::string_view pixel_pack_;
  // The unpacked pictures, shared by the copies of the list.
  struct Pixels;
  std::shared_ptr<Pixels> pixels_;
};

// The lists, in the order in which the program sets them up. Three class names stand for more
// than one list each; those lists are private to their users and never mix.

// The VipImages list used by the @-mention picker.
[[nodiscard]] const ImageList& VipImagesOfMentionPicker();
[[nodiscard]] const ImageList& FeedBgImgs();   // the main panel
[[nodiscard]] const ImageList& ChatImg();      // the chat window
[[nodiscard]] const ImageList& SystemImage();  // the chat window
[[nodiscard]] const ImageList& ClipSrceen();   // screen clipping
// The FaceImgs list used by the status (signature) control.
[[nodiscard]] const ImageList& FaceImgsOfStatusCtrl();
[[nodiscard]] const ImageList& ConfigRes();  // the settings window
// The main window and panels, the tray, chat, feeds, notifications and skins.
[[nodiscard]] const ImageList& ApplicationRes();
[[nodiscard]] const ImageList& NotifyImg();  // the notification session
// The PicFrameImgs list used by the asynchronous image controls.
[[nodiscard]] const ImageList& PicFrameImgsOfImageCtrls();
// The FaceImgs list used by the chat window.
[[nodiscard]] const ImageList& FaceImgsOfChat();
[[nodiscard]] const ImageList& WebIcon();         // the status editor
[[nodiscard]] const ImageList& WebIcon2();        // the status editor
[[nodiscard]] const ImageList& FaceImg();         // the status editor
[[nodiscard]] const ImageList& StatusFaceImgs();  // the status publish window
// The VipImages list used by the user head image and the VIP badges.
[[nodiscard]] const ImageList& VipImagesOfCtrls();
[[nodiscard]] const ImageList& FileShareIml();   // file transfer
[[nodiscard]] const ImageList& FeedImgs();       // the news-feed views and the main panel
[[nodiscard]] const ImageList& FaceImgnotify();  // the feed list
[[nodiscard]] const ImageList& FaceImgss();      // the feed comment list
// The PicFrameImgs list used by the picture controls.
[[nodiscard]] const ImageList& PicFrameImgsOfPictureCtrls();
[[nodiscard]] const ImageList& RoundRectImgs();  // the image routines of the base services
// The FaceImgs list of the emoticon picker and of the emoticon codes in texts: the 24 pictures
// "a01" to "a24", 16 x 16.
[[nodiscard]] const ImageList& FaceImgs();

// The default pictures of the skin system.
[[nodiscard]] const ImageList& SkinDefault();

// Every list above, in set-up order, SkinDefault last.
[[nodiscard]] std::vector<const ImageList*> AllImageLists();

// Makes the lists reachable by class name from rich text ("iml" objects). Of the class names
// that stand for several lists, only FaceImgs is reached, as the picker's emoticons; the other
// lists of such a name belong to one user only. UI start-up.
void RegisterImageLists();

}  // namespace appdata
