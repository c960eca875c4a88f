#pragma once

#include "appdata/image_lists.h"
#include "ctrls/image_select.h"

#include <QImage>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

// The small built-in emoticon set of the status editors, the chat notification and the feed
// comment editors: 24 codes written into the text ("(微笑)"), their names and their 16 x 16
// pictures, all in one index order. Built on first use; any thread may read them.
[[nodiscard]] const std::vector<std::string>& GetFaceTable();
[[nodiscard]] const std::vector<std::string>& GetFaceNames();
[[nodiscard]] const std::vector<QImage>& GetFaceImages();
// The emoticons' pictures: appdata's FaceImgs list, which rich text reaches by that name.
[[nodiscard]] const appdata::ImageList& FaceImgs();

// Which side of its anchor a picker opens on; it takes the other side when it does not fit the
// work area on its own.
enum class PickerSide { kBelow, kAbove };

// Where a picker of `size` goes at `anchor` (screen rectangles): on `side` of it, flush with
// its left edge or its right edge, kept inside the work area `wa` (on the other side when it
// does not fit on its own, moved sideways when it sticks out).
[[nodiscard]] QRect PlaceAtAnchor(const QRect& anchor, QSize size, bool align_left, PickerSide side,
                                  const QRect& wa);

// The emoticon picker: a grid of the 24 pictures (12 columns, the names as tool tips) shown as
// a non-activating pop-up under (or above) an anchor control, which it follows every 100 ms while
// the anchor is on view. The owner connects WhenSelect and inserts GetFaceTable()[index]. Emptied
// (hidden) while its anchor is hidden, minimised or clipped; the owner's show and a Follow
// bring it back. UI thread.
class FaceSelect : public ctrls::ImageSelect {
 public:
  explicit FaceSelect(QWidget* owner = nullptr);
  ~FaceSelect() override;

  FaceSelect& SetAnchor(QWidget* anchor, bool align_left, PickerSide side = PickerSide::kBelow);
  // Places the picker now; `repeating` keeps a 100 ms timer placing it, otherwise it places
  // itself again 100 ms later for as long as it is shown and not emptied (a picker placed
  // before its first show starts following when it shows).
  void Follow(bool repeating);
  // False (and emptied) while the anchor is not on view.
  bool FollowAnchor();

  [[nodiscard]] bool IsEmptied() const { return emptied_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool align_left_ = false;
  PickerSide side_ = PickerSide::kBelow;
  bool repeating_ = false;
  QPointer<QWidget> anchor_;
  bool emptied_ = false;  // hidden by the placement, shown again by it
};

// A face button's click: the first makes the picker (a pop-up of `owner`, under `anchor` flush
// with its left or right edge, handing the chosen index to `on_select`) and shows it, later
// ones show or hide it; a shown picker keeps following its anchor.
void ToggleFacePicker(std::unique_ptr<FaceSelect>& picker, QWidget& owner, QWidget& anchor,
                      bool align_left, std::function<void(int index)> on_select);

}  // namespace jwtalk
