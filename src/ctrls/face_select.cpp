/*
 * Keeps one table of emoticon codes and names, hands it out as lists built on the first call, and
 * runs a pop-up grid that stays beside an anchor widget. SetAnchor records the anchor; Follow then
 * places the pop-up through FollowAnchor and PlaceAtAnchor and arms a timer to do so again. The
 * emptied_ flag sets a picker hidden by this placement apart from one its owner hid, and the
 * placement shows only the former again.
 */
#include "ctrls/face_select.h"

#include "ui/time_callback.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <array>

namespace jwtalk {
namespace {

constexpr int kFollowTimer = 1;
constexpr int kFollowMs = 100;
constexpr int kFaceColumns = 12;

struct FaceEntry {
  const char* code;
  const char* name;
};

// An entry's position is the index handed to WhenSelect, and codes, names and pictures are matched
// by it alone, so a moved entry needs the same move in the picture list.
constexpr std::array<FaceEntry, 24> kFaces = {{
    {"(微笑)", "微笑"},     {"(难过)", "难过"}, {"(害羞)", "害羞"}, {"(大笑)", "大笑"},
    {"(可爱)", "可爱"},     {"(哭)", "哭"},     {"(生气)", "生气"}, {"(书呆子)", "书呆子"},
    {"(调皮)", "调皮"},     {"(生病)", "生病"}, {"(尴尬)", "尴尬"}, {"(汗)", "汗"},
    {"(惊恐)", "惊恐"},     {"(囧)", "囧"},     {"(吐)", "吐"},     {"(酷)", "酷"},
    {"(流口水)", "流口水"}, {"(晕)", "晕"},     {"(色)", "色"},     {"(淘气)", "淘气"},
    {"(吻)", "吻"},         {"(住嘴)", "住嘴"}, {"(吃饭)", "吃饭"}, {"(口罩)", "口罩"},
}};

QStringList FaceTips() {
  QStringList tips;
  for (const std::string& name : GetFaceNames()) {
    tips << QString::fromStdString(name);
  }
  return tips;
}

// Hidden, minimised, or partly out of view (scrolled or covered by its parents' edges).
bool IsAnchorOnView(const QWidget& anchor) {
  if (!anchor.isVisible() || anchor.window()->isMinimized()) {
    return false;
  }
  // Both regions are in the anchor's own coordinates, so a single clipped row of pixels makes them
  // differ.
  return anchor.visibleRegion() == QRegion(anchor.rect());
}

}  // namespace

const std::vector<std::string>& GetFaceTable() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> codes;
    for (const FaceEntry& face : kFaces) codes.emplace_back(face.code);
    return codes;
  }();
  return table;
}

const std::vector<std::string>& GetFaceNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const FaceEntry& face : kFaces) list.emplace_back(face.name);
    return list;
  }();
  return names;
}

const appdata::ImageList& FaceImgs() { return appdata::FaceImgs(); }

const std::vector<QImage>& GetFaceImages() {
  static const std::vector<QImage> images = [] {
    std::vector<QImage> list;
    for (int i = 0; i < FaceImgs().GetCount(); ++i) list.push_back(FaceImgs().Get(i));
    return list;
  }();
  return images;
}

QRect PlaceAtAnchor(const QRect& anchor, QSize size, bool align_left, PickerSide side,
                    const QRect& wa) {
  // QRect's right() is left + width - 1, hence the + 1: an anchor 20 wide at 100 ends at 119, and
  // a picker 50 wide starts at 70 and ends at 119 too.
  QRect rect(QPoint(align_left ? anchor.left() : anchor.right() + 1 - size.width(), 0), size);
  const auto below = [&] { rect.moveTop(anchor.bottom() + 1); };
  const auto above = [&] { rect.moveBottom(anchor.top() - 1); };
  if (side == PickerSide::kBelow) {
    below();
  } else {
    above();
  }
  if (wa.isEmpty()) {
    return rect;
  }
  // The picker changes sides only if it fits whole on the other one. With an anchor at rows 700 to
  // 719, a height of 50 and a work area of 0 to 739, below would reach 769, so it goes to rows 650
  // to 699.
  if (side == PickerSide::kBelow && rect.bottom() > wa.bottom() &&
      anchor.top() - size.height() >= wa.top()) {
    above();
  } else if (side == PickerSide::kAbove && rect.top() < wa.top() &&
             anchor.bottom() + size.height() <= wa.bottom()) {
    below();
  }
  // Top and left are clamped last, so a picker larger than the work area keeps its top left corner
  // in view.
  rect.moveBottom(std::min(rect.bottom(), wa.bottom()));
  rect.moveTop(std::max(rect.top(), wa.top()));
  rect.moveRight(std::min(rect.right(), wa.right()));
  rect.moveLeft(std::max(rect.left(), wa.left()));
  return rect;
}

FaceSelect::FaceSelect(QWidget* owner) : ImageSelect(owner) {
  // A pop-up that never takes the focus from the editor it serves.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  SetColumns(kFaceColumns);
  Set(GetFaceImages(), FaceTips());
}

FaceSelect::~FaceSelect() {
  // The timer's callbacks capture this, so none may be left after destruction.
  ui::KillTimeCallback(this, kFollowTimer);
  anchor_ = nullptr;
}

FaceSelect& FaceSelect::SetAnchor(QWidget* anchor, bool align_left, PickerSide side) {
  anchor_ = anchor;
  align_left_ = align_left;
  side_ = side;
  return *this;
}

bool FaceSelect::FollowAnchor() {
  if (anchor_.isNull() || !IsAnchorOnView(*anchor_)) {
    // Emptied: off the screen until the anchor is back on view.
    if (isVisible()) {
      emptied_ = true;
      hide();
    }
    return false;
  }
  const QRect anchor(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
  QScreen* screen = anchor_->screen();
  const QRect wa = screen != nullptr ? screen->availableGeometry() : QRect();
  setGeometry(PlaceAtAnchor(anchor, sizeHint(), align_left_, side_, wa));
  if (emptied_) {
    emptied_ = false;
    show();
  }
  return true;
}

void FaceSelect::Follow(bool repeating) {
  repeating_ = repeating;
  if (repeating) {
    FollowAnchor();
    // The negated period asks for a repeating timer, which runs on while the picker is hidden and
    // so can bring an emptied one back.
    ui::SetTimeCallback(
        this, -kFollowMs, [this] { FollowAnchor(); }, kFollowTimer);
    return;
  }
  // A picker its owner hid is placed again when the owner shows it.
  if (FollowAnchor() && isVisible()) {
    // Re-armed only while placed and shown, so hiding ends this chain; showEvent starts it again.
    ui::SetTimeCallback(
        this, kFollowMs, [this] { Follow(false); }, kFollowTimer);
  }
}

void FaceSelect::showEvent(QShowEvent* event) {
  ImageSelect::showEvent(event);
  // Placed before it showed: the anchor's window may still be growing or moving into place.
  if (!repeating_ && !anchor_.isNull()) {
    ui::SetTimeCallback(
        this, kFollowMs, [this] { Follow(false); }, kFollowTimer);
  }
}

void ToggleFacePicker(std::unique_ptr<FaceSelect>& picker, QWidget& owner, QWidget& anchor,
                      bool align_left, std::function<void(int index)> on_select) {
  // The anchor, alignment and callback count only when the picker is made; later calls ignore
  // them. The picker is also a child of `owner`, so the pointer must release it before the owner
  // deletes its children.
  if (!picker) {
    picker = std::make_unique<FaceSelect>(&owner);
    picker->WhenSelect = std::move(on_select);
    picker->SetAnchor(&anchor, align_left);
    picker->show();
  } else {
    picker->setVisible(!picker->isVisible());
  }
  if (picker->isVisible()) {
    picker->Follow(/*repeating=*/true);
  }
}

}  // namespace jwtalk
