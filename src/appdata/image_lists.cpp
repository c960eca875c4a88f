/*
 * Tables of names, sizes and spots describe the picture lists, while the pixels come from
 * compiled-in packs. SetUpLists ties each table to a class name and a pack, and the accessors
 * index into that vector, so their numbers must follow its order. A picture asked for by name goes
 * through Find to its index; Get then opens the pack if needed and decodes that one picture under
 * a lock. The result stays in the Pixels block, which copies of a list share. RegisterImageLists
 * builds on this to give rich text a lookup by class name.
 */
#include "appdata/image_lists.h"

#include "appdata/image_pack.h"
#include "ui/rich_object.h"

#include <QtGlobal>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace appdata {
namespace {

// The rows of a table must stand in the order of its pack: Decode takes the entry at the same
// index and compares only width and height. Swapping two rows of equal size, such as the first two
// here, would show the wrong picture without a warning.
constexpr ImageItem kVipImagesOfMentionPicker[] = {{"vip_small_light", 12, 12},
                                                   {"vip_small_gray", 12, 12},
                                                   {"vip_big_light", 38, 14},
                                                   {"vip_big_gray", 38, 14}};
// "f7" stands before "f6", so the number in a name is not always the index: Find("f7") answers 6
// and Find("f6") answers 7.
constexpr ImageItem kFeedBgImgs[] = {{"f0", 180, 156}, {"f1", 166, 156}, {"f2", 180, 156},
                                     {"f3", 180, 156}, {"f4", 180, 156}, {"f5", 180, 156},
                                     {"f7", 180, 156}, {"f6", 180, 156}};
// A row without points has both spots at (0,0). "face2" and "font" set only the second one, to
// (19,19), the last pixel of their 20 x 20 pictures.
constexpr ImageItem kChatImg[] = {{"chat_invite_b", 30, 13},
                                  {"chat_invite_a", 30, 13},
                                  {"error", 16, 16},
                                  {"ok", 16, 16},
                                  {"info", 16, 16},
                                  {"fileshare", 16, 16},
                                  {"clrsrc2", 16, 16},
                                  {"face", 16, 16},
                                  {"shake", 16, 16},
                                  {"clrsrc", 16, 16},
                                  {"face2", 20, 20, {0, 0}, {19, 19}},
                                  {"B", 16, 16},
                                  {"I", 16, 16},
                                  {"history", 20, 20},
                                  {"muc_logo", 16, 16},
                                  {"invitebuddy", 16, 16},
                                  {"font", 20, 20, {0, 0}, {19, 19}},
                                  {"color", 16, 16},
                                  {"mucsplitter", 16, 1},
                                  {"clipimage", 16, 16}};
constexpr ImageItem kSystemImage[] = {
    {"facebooknp1", 16, 16},  {"facebooknp2", 16, 16},  {"facebooknp3", 16, 16},
    {"facebooknp4", 16, 16},  {"facebooknp5", 16, 16},  {"facebooknp6", 16, 16},
    {"facebooknp7", 16, 16},  {"facebooknp8", 16, 16},  {"facebooknp9", 16, 16},
    {"facebooknp10", 16, 16}, {"facebooknp11", 16, 16}, {"facebooknp12", 16, 16},
    {"facebooknp13", 16, 16}, {"facebooknp14", 16, 16}, {"facebooknp15", 16, 16},
    {"facebooknp16", 16, 16}, {"facebooknp17", 16, 16}, {"facebooknp18", 16, 16},
    {"facebooknp19", 16, 16}, {"facebooknp20", 16, 16}, {"facebooknp21", 16, 16}};
constexpr ImageItem kClipSrceen[] = {{"textback", 174, 115}, {"cur", 18, 23}};
// Five tables hold a single picture "f" of 16 x 18. They stay apart because each is tied to its
// own pack, so equal rows do not promise equal pixels.
constexpr ImageItem kFaceImgsOfStatusCtrl[] = {{"f", 16, 18}};
constexpr ImageItem kConfigRes[] = {
    {"icon_sound", 18, 18},   {"icon_sig", 18, 18},       {"icon_notify", 18, 18},
    {"icon_network", 18, 18}, {"icon_blockfeed", 18, 18}, {"icon_basic", 18, 18},
    {"icon_feed", 21, 22},    {"guide_pic", 470, 80},     {"label_image", 10, 1}};
// This table is also reached by fixed numbers: GetAppImage with 8, 20 and 21 means "tabico_organ",
// "portrait_new" and "portrait30". A row added or removed above them shifts those numbers, and the
// pack has to change in the same way. The last row is index 60.
constexpr ImageItem kApplicationRes[] = {{"run_app3", 86, 30},
                                         {"run_app2", 86, 30},
                                         {"colorizingbox", 16, 16},
                                         {"run_app1", 86, 30},
                                         {"hsv_palette", 19, 19},
                                         {"hsv_panel", 8, 7, {3, 2}, {0, 0}},
                                         {"hsv_button", 12, 18},
                                         {"muc_shortcut", 30, 30},
                                         {"tabico_organ", 16, 16},
                                         {"tabico_muc", 16, 16},
                                         {"PI", 4, 4, {1, 1}, {0, 0}},
                                         {"empty16", 16, 16},
                                         {"feed0", 20, 20, {1, 1}, {0, 0}},
                                         {"feed1", 93, 24, {3, 3}, {0, 0}},
                                         {"feed2", 93, 24, {3, 3}, {0, 0}},
                                         {"feed3", 93, 24, {3, 3}, {0, 0}},
                                         {"drop_down_arrow", 16, 16},
                                         {"drop_down_arrow2", 16, 16},
                                         {"icon_online", 17, 17},
                                         {"portrait_main", 200, 180},
                                         {"portrait_new", 70, 70},
                                         {"portrait30", 30, 30},
                                         {"portrait", 50, 50},
                                         {"chat_icon32", 32, 32},
                                         {"chat_new_logo32", 32, 32},
                                         {"chat_new_logo16", 16, 16},
                                         {"chattitlelogo", 21, 19},
                                         {"newchat_icon16", 16, 15},
                                         {"chat_icon16", 16, 16},
                                         {"book", 20, 20},
                                         {"main_icon32", 32, 32},
                                         {"tray_opening", 16, 16},
                                         {"main_icon16", 16, 16},
                                         {"tray_open", 16, 16},
                                         {"tray_hasnewreply", 16, 16},
                                         {"tray_closed", 16, 16},
                                         {"tray_feed", 16, 16},
                                         {"tray_leave", 16, 16},
                                         {"tray_busy", 16, 16},
                                         {"tray_hide", 16, 16},
                                         {"tabico_friends", 25, 25},
                                         {"tabico_feed", 25, 25},
                                         {"state_nodisturb", 11, 11},
                                         {"state_leave", 11, 11},
                                         {"state_online", 11, 11},
                                         {"state_offline", 11, 11},
                                         {"state_hide", 11, 11},
                                         {"state_busy", 11, 11},
                                         {"feed_watch", 15, 13},
                                         {"feed_save", 15, 13},
                                         {"feed_image_downloadbg_panel", 440, 40},
                                         {"imagedownload", 10, 10},
                                         {"expand", 11, 11},
                                         {"feed_answer", 15, 13},
                                         {"feed_all", 15, 13},
                                         {"tabico_app", 25, 25},
                                         {"state_away", 16, 16},
                                         {"soundbox", 25, 25},
                                         {"state_web", 16, 16},
                                         {"notifymsgbox", 15, 14},
                                         {"msg_notifybox1", 16, 16}};
constexpr ImageItem kNotifyImg[] = {{"fork_pic", 10, 10}};
constexpr ImageItem kPicFrameImgsOfImageCtrls[] = {{"headframe", 16, 16}};
// The 24 names equal those of kFaceImgs, but the widths run from 16 to 20 here ("a05" is 17 x 16),
// where the other table has 16 x 16 throughout. Taking the wrong FaceImgs list would change the
// room an emoticon needs.
constexpr ImageItem kFaceImgsOfChat[] = {
    {"a01", 16, 16}, {"a02", 16, 16}, {"a03", 16, 16}, {"a04", 16, 16}, {"a05", 17, 16},
    {"a06", 16, 16}, {"a07", 19, 16}, {"a08", 16, 16}, {"a09", 18, 16}, {"a10", 19, 16},
    {"a11", 18, 16}, {"a12", 18, 16}, {"a13", 18, 16}, {"a14", 16, 16}, {"a15", 16, 16},
    {"a16", 18, 16}, {"a17", 16, 16}, {"a18", 16, 16}, {"a19", 17, 16}, {"a20", 19, 16},
    {"a21", 20, 16}, {"a22", 16, 16}, {"a23", 19, 16}, {"a24", 20, 16}};
constexpr ImageItem kWebIcon[] = {
    {"b_gsilk", 9, 14},   {"d_doritos", 12, 12}, {"c_candle", 11, 14}, {"f_fist", 11, 12},
    {"g_good", 16, 16},   {"h_philips", 12, 12}, {"l_love", 11, 11},   {"p_bulb", 9, 12},
    {"r_rocket", 12, 12}, {"t_torch", 16, 16},   {"v_rose", 12, 12},   {"w_spaceworker", 12, 12},
    {"y_yeah", 14, 16},   {"china", 16, 11},     {"brimlow", 16, 16}};
constexpr ImageItem kWebIcon2[] = {{"sf1", 16, 16}, {"sf2", 16, 16}, {"sf3", 16, 16},
                                   {"sf4", 16, 16}, {"sf5", 16, 16}, {"sf6", 16, 16},
                                   {"sf7", 16, 16}, {"sf8", 16, 16}};
constexpr ImageItem kFaceImg[] = {{"f", 16, 18}};
constexpr ImageItem kStatusFaceImgs[] = {{"f", 16, 18}};
// Names and sizes equal those of kVipImagesOfMentionPicker, but the pack is another one, so the
// two remain separate lists.
constexpr ImageItem kVipImagesOfCtrls[] = {{"vip_small_light", 12, 12},
                                           {"vip_small_gray", 12, 12},
                                           {"vip_big_light", 38, 14},
                                           {"vip_big_gray", 38, 14}};
constexpr ImageItem kFileShareIml[] = {{"mixfiledir", 32, 32}, {"dir", 32, 32}, {"file", 32, 32}};
constexpr ImageItem kFeedImgs[] = {{"filter0", 22, 22},
                                   {"filter1", 22, 22},
                                   {"filter2", 22, 22},
                                   {"filter3", 22, 22},
                                   {"filter4", 22, 22},
                                   {"filter5", 22, 22},
                                   {"filter6", 22, 22},
                                   {"filter7", 22, 22},
                                   {"filter0_", 22, 22},
                                   {"reply_new", 25, 27},
                                   {"feedreply", 6, 6, {0, 2}, {0, 0}},
                                   {"dropmenu", 18, 18},
                                   {"starred_n", 16, 16},
                                   {"nofocus", 15, 13},
                                   {"focus", 15, 13},
                                   {"starred", 16, 16},
                                   {"close", 16, 16},
                                   {"feed_bg_sel2", 22, 18, {5, 5}, {0, 0}},
                                   {"feed_bg_sel", 27, 18, {5, 5}, {0, 0}},
                                   {"feed_bg", 66, 30},
                                   {"wall_post_32", 32, 32},
                                   {"wall_post", 16, 16},
                                   {"feed_status_icon32", 32, 32},
                                   {"feed_status_icon16", 16, 16},
                                   {"feed_share_icon32", 32, 32},
                                   {"feed_share_icon16", 16, 16},
                                   {"feed_post_icon32", 32, 32},
                                   {"feed_post_icon16", 16, 16},
                                   {"feed_photo_icon32", 32, 32},
                                   {"feed_photo_icon16", 16, 16},
                                   {"feed_blog_icon32", 32, 32},
                                   {"feed_blog_icon16", 16, 16},
                                   {"feedstatus_icon_large", 32, 32},
                                   {"feedstatus_icon_small", 16, 16},
                                   {"feedblog_icon_large", 32, 32},
                                   {"feedblog_icon_small", 16, 16},
                                   {"feedphoto_icon_large", 32, 32},
                                   {"feedphoto_icon_small", 16, 16},
                                   {"feedshare_icon_large", 32, 32},
                                   {"feedshare_icon_small", 16, 16},
                                   {"collapse_icon", 15, 13},
                                   {"raw_pic_icon", 15, 13}};
constexpr ImageItem kFaceImgnotify[] = {{"f", 16, 18}};
constexpr ImageItem kFaceImgss[] = {{"f", 16, 18}};
constexpr ImageItem kPicFrameImgsOfPictureCtrls[] = {{"pic0", 26, 53, {12, 43}, {4, 4}},
                                                     {"pic1", 26, 53, {12, 43}, {4, 4}},
                                                     {"image_wait_panel", 70, 70},
                                                     {"waiting", 100, 100},
                                                     {"waiting2", 100, 100}};
constexpr ImageItem kRoundRectImgs[] = {{"r30", 30, 30}, {"r50", 50, 50}};
constexpr ImageItem kFaceImgs[] = {
    {"a01", 16, 16}, {"a02", 16, 16}, {"a03", 16, 16}, {"a04", 16, 16}, {"a05", 16, 16},
    {"a06", 16, 16}, {"a07", 16, 16}, {"a08", 16, 16}, {"a09", 16, 16}, {"a10", 16, 16},
    {"a11", 16, 16}, {"a12", 16, 16}, {"a13", 16, 16}, {"a14", 16, 16}, {"a15", 16, 16},
    {"a16", 16, 16}, {"a17", 16, 16}, {"a18", 16, 16}, {"a19", 16, 16}, {"a20", 16, 16},
    {"a21", 16, 16}, {"a22", 16, 16}, {"a23", 16, 16}, {"a24", 16, 16}};

// The lists in set-up order; the accessors below index into it.
const std::vector<ImageList>& SetUpLists() {
  // Built once, at the first call; C++ makes other threads wait until it is ready. The rows are
  // copied into the vector, which works because an ImageList holds its pixel state by shared
  // pointer. The vector does not change afterwards, so references into it stay valid. A list
  // inserted in the middle shifts the rows behind it: after one put in at 5, ConfigRes() with its
  // [6] would answer the FaceImgs list of the status control.
  static const std::vector<ImageList> lists = {
      {"VipImages", kVipImagesOfMentionPicker, ":/skin/lists/vip_images_of_mention_picker.pack"},
      {"FeedBgImgs", kFeedBgImgs, ":/skin/lists/feed_bg_imgs.pack"},
      {"ChatImg", kChatImg, ":/skin/lists/chat_img.pack"},
      {"SystemImage", kSystemImage, ":/skin/lists/system_image.pack"},
      {"ClipSrceen", kClipSrceen, ":/skin/lists/clip_srceen.pack"},
      {"FaceImgs", kFaceImgsOfStatusCtrl, ":/skin/lists/face_imgs_of_status_ctrl.pack"},
      {"ConfigRes", kConfigRes, ":/skin/lists/config_res.pack"},
      {"ApplicationRes", kApplicationRes, ":/skin/application_res.pack"},
      {"NotifyImg", kNotifyImg, ":/skin/lists/notify_img.pack"},
      {"PicFrameImgs", kPicFrameImgsOfImageCtrls,
       ":/skin/lists/pic_frame_imgs_of_image_ctrls.pack"},
      {"FaceImgs", kFaceImgsOfChat, ":/skin/lists/face_imgs_of_chat.pack"},
      {"WebIcon", kWebIcon, ":/skin/lists/web_icon.pack"},
      {"WebIcon2", kWebIcon2, ":/skin/lists/web_icon2.pack"},
      {"FaceImg", kFaceImg, ":/skin/lists/face_img.pack"},
      {"StatusFaceImgs", kStatusFaceImgs, ":/skin/lists/status_face_imgs.pack"},
      {"VipImages", kVipImagesOfCtrls, ":/skin/lists/vip_images_of_ctrls.pack"},
      {"FileShareIml", kFileShareIml, ":/skin/lists/file_share_iml.pack"},
      {"FeedImgs", kFeedImgs, ":/skin/lists/feed_imgs.pack"},
      {"FaceImgnotify", kFaceImgnotify, ":/skin/lists/face_imgnotify.pack"},
      {"FaceImgss", kFaceImgss, ":/skin/lists/face_imgss.pack"},
      {"PicFrameImgs", kPicFrameImgsOfPictureCtrls,
       ":/skin/lists/pic_frame_imgs_of_picture_ctrls.pack"},
      {"RoundRectImgs", kRoundRectImgs, ":/skin/lists/round_rect_imgs.pack"},
      {"FaceImgs", kFaceImgs, ":/skin/lists/face_imgs.pack"}};
  return lists;
}

}  // namespace

// The changing part of a list, kept apart so that the list itself can be copied: a mutex cannot be
// copied, a shared pointer to it can. Copies then use one lock and one set of pictures, and a
// picture is decoded once for all of them.
struct ImageList::Pixels {
  std::mutex lock;
  std::optional<ImagePack> pack;              // guarded by lock; opened at the first Get
  std::vector<std::optional<QImage>> images;  // guarded by lock; each set when first unpacked
  int unpacked = 0;                           // guarded by lock
};

// Reads no file and stores only views, so the name, the table and the pack path must outlive the
// list, as the literals and constexpr tables above do. Without a pack path pixels_ stays null,
// which tells Get and UnpackedCount that the list has sizes but no pictures.
ImageList::ImageList(std::string_view class_name, std::span<const ImageItem> images,
                     std::string_view pixel_pack)
    : class_name_(class_name),
      images_(images),
      pixel_pack_(pixel_pack),
      pixels_(pixel_pack.empty() ? nullptr : std::make_shared<Pixels>()) {}

// Searches from the front and stops at the first exact match, case included, so a second row of
// the same name could be reached by index only. The distance from the start is the index: "ok" is
// the fourth row of ChatImg and gives 3.
int ImageList::Find(std::string_view name) const {
  const auto found = std::find_if(images_.begin(), images_.end(),
                                  [name](const ImageItem& image) { return image.name == name; });
  return found == images_.end() ? -1 : static_cast<int>(found - images_.begin());
}

// The index must lie between 0 and GetCount() - 1. The assert tests this in debug builds only, so
// a result of Find has to be compared with -1 before it comes here, as the overload by name does.
QImage ImageList::Get(int index) const {
  Q_ASSERT(index >= 0 && index < GetCount());
  if (pixels_) {
    // Held over opening, decoding and copying the result, so two threads that want the same
    // picture decode it once. A thread that wants another picture of this list waits meanwhile;
    // separately built lists have locks of their own.
    std::lock_guard guard(pixels_->lock);
    if (!pixels_->pack) {
      // Happens once even when the pack cannot be read: the object then exists without entries and
      // the file is not tried again. The cache gets one empty slot for each listed picture, and
      // needs its full size before a reference into it is taken below.
      pixels_->pack.emplace(pixel_pack_, images_);
      pixels_->images.resize(images_.size());
    }
    std::optional<QImage>& image = pixels_->images[static_cast<size_t>(index)];
    if (!image) {
      // Decode answers a transparent picture for a bad entry, and that is kept too, so its warning
      // comes once and not at every call. It also counts as unpacked.
      image = pixels_->pack->Decode(index);
      ++pixels_->unpacked;
    }
    // Copies of a QImage share their pixels until one is written to, so this is cheap, and a
    // caller that paints on its copy leaves the kept picture as it was.
    return *image;
  }
  // Without a pack each call makes a new picture and keeps nothing, so this path needs no lock.
  const ImageItem& item = images_[index];
  QImage image(item.width, item.height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, so without the fill the picture would show random
  // memory.
  image.fill(Qt::transparent);
  return image;
}

// Tests the index before passing it on, so an unknown name gives a null image and does not open
// the pack. This differs from a picture that failed to decode, which is transparent but has its
// listed size.
QImage ImageList::Get(std::string_view name) const {
  const int index = Find(name);
  return index < 0 ? QImage() : Get(index);
}

// Takes the lock because another thread may be raising the count in Get. A picture asked for ten
// times counts once.
int ImageList::UnpackedCount() const {
  if (!pixels_) {
    return 0;
  }
  std::lock_guard guard(pixels_->lock);
  return pixels_->unpacked;
}

// Each accessor is tied to its row of SetUpLists by number alone, and the compiler cannot notice a
// mismatch. The first call of one of them builds all 23 lists, but their packs stay closed until
// Get.
const ImageList& VipImagesOfMentionPicker() { return SetUpLists()[0]; }
const ImageList& FeedBgImgs() { return SetUpLists()[1]; }
const ImageList& ChatImg() { return SetUpLists()[2]; }
const ImageList& SystemImage() { return SetUpLists()[3]; }
const ImageList& ClipSrceen() { return SetUpLists()[4]; }
const ImageList& FaceImgsOfStatusCtrl() { return SetUpLists()[5]; }
const ImageList& ConfigRes() { return SetUpLists()[6]; }
const ImageList& ApplicationRes() { return SetUpLists()[7]; }
const ImageList& NotifyImg() { return SetUpLists()[8]; }
const ImageList& PicFrameImgsOfImageCtrls() { return SetUpLists()[9]; }
const ImageList& FaceImgsOfChat() { return SetUpLists()[10]; }
const ImageList& WebIcon() { return SetUpLists()[11]; }
const ImageList& WebIcon2() { return SetUpLists()[12]; }
const ImageList& FaceImg() { return SetUpLists()[13]; }
const ImageList& StatusFaceImgs() { return SetUpLists()[14]; }
const ImageList& VipImagesOfCtrls() { return SetUpLists()[15]; }
const ImageList& FileShareIml() { return SetUpLists()[16]; }
const ImageList& FeedImgs() { return SetUpLists()[17]; }
const ImageList& FaceImgnotify() { return SetUpLists()[18]; }
const ImageList& FaceImgss() { return SetUpLists()[19]; }
const ImageList& PicFrameImgsOfPictureCtrls() { return SetUpLists()[20]; }
const ImageList& RoundRectImgs() { return SetUpLists()[21]; }
const ImageList& FaceImgs() { return SetUpLists()[22]; }

// The pointers lead to the lists themselves, not to copies, so they stay valid after the returned
// vector is gone. SkinDefault is not a row of SetUpLists and has to be added separately.
std::vector<const ImageList*> AllImageLists() {
  std::vector<const ImageList*> all;
  for (const ImageList& list : SetUpLists()) {
    all.push_back(&list);
  }
  all.push_back(&SkinDefault());
  return all;
}

// Counts first and registers afterwards, because whether a name is shared is known only when all
// lists have been seen. VipImages and PicFrameImgs come twice in SetUpLists and FaceImgs three
// times, so the second loop passes over these seven lists.
void RegisterImageLists() {
  std::map<std::string_view, int> uses;
  const std::vector<const ImageList*> lists = AllImageLists();
  for (const ImageList* list : lists) {
    ++uses[list->class_name()];
  }
  const auto reach = [](const ImageList& list) {
    // The callback refers to the list itself and not to the local vector of pointers, so it can be
    // called after this function has returned. A name the list lacks gives a null image.
    ui::RegisterImageList(std::string(list.class_name()),
                          [&list](const std::string& name) { return list.Get(name); });
  };
  for (const ImageList* list : lists) {
    if (uses[list->class_name()] == 1) {
      reach(*list);
    }
  }
  // Texts name the emoticons of the picker's FaceImgs; the two other lists of that name are
  // private to the status control and the chat window.
  reach(FaceImgs());
}

}  // namespace appdata
