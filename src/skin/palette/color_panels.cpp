/*
 * Lays out the thumbnails and controls of the skin picker and keeps their selection in step with
 * the skin manager. A click marks the thumbnail first and then asks the manager for the change.
 * Changes made elsewhere arrive through the manager's signals and move the selection with Select
 * and ClearSelection, which do not call the manager. Paging is also asked of the manager, and the
 * grid is refilled when PageLoaded comes back.
 */
#include "skin/palette/color_panels.h"

#include "ctrls/pic_buttons.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "skin/palette/user_skin_manager.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace skin {
namespace {

constexpr int kSkinRows = 2;
constexpr int kSkinColumns = 7;
constexpr int kPageButtonSide = 16;
constexpr QSize kAddButton{89, 21};

std::string AskForPicture() {
  const QString path =
      QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                   QStringLiteral("*.jpg *.jpeg *.png *.bmp"));
  return path.toStdString();
}

}  // namespace

ColorPanel::ColorPanel(SkinManager& manager, QWidget* parent)
    : ctrls::Panel(parent), manager_(manager) {
  // Pointers to the pure virtual handlers dispatch to the derived page, so each kind of page is
  // connected here without code of its own.
  manager_.CurrentColorChanged.connect(this, &ColorPanel::OnCurrentColor);
  manager_.CurrentImageChanged.connect(this, &ColorPanel::OnCurrentImage);
  background = jwbase::GetDataLoader().Get<ui::Look>("paletteframe", ui::Look());
}

SkinThumbnail& ColorPanel::AddItem(bool deletable) {
  // The index is the item's position in items_, taken before the push. Selection relies on the two
  // staying equal, so items must not be reordered or removed.
  auto item = std::make_unique<SkinThumbnail>(static_cast<int>(items_.size()), deletable, this);
  item->WhenClick = [this](SkinThumbnail& clicked) { OnItemClick(clicked); };
  items_.push_back(std::move(item));
  return *items_.back();
}

void ColorPanel::OnItemClick(SkinThumbnail& item) {
  // Select does not touch selection_page_. On the colours page it is still -1 against a shown page
  // of 1 until the first click, so clicking a preset that was framed at construction still reaches
  // the manager.
  if (item.index() == selected_index_ && shown_page_ == selection_page_) {
    return;
  }
  if (selected_index_ >= 0 && selected_index_ != item.index()) {
    items_[selected_index_]->SetSelected(false);
  }
  item.SetSelected(true);
  // The selection is recorded before ChangeSkin, so a handler that runs during the change already
  // finds the new one.
  selected_index_ = item.index();
  selection_page_ = shown_page_;
  manager_.ChangeSkin(item.GetSkin());
}

void ColorPanel::ClearSelection() {
  if (selected_index_ < 0) {
    return;
  }
  items_[selected_index_]->SetSelected(false);
  selected_index_ = -1;
}

// Moves the frame without telling the manager; `index` must be a valid position in items_.
void ColorPanel::Select(int index) {
  if (selected_index_ >= 0 && selected_index_ != index) {
    items_[selected_index_]->SetSelected(false);
  }
  items_[index]->SetSelected(true);
  selected_index_ = index;
}

ImageSkinPanel::ImageSkinPanel(UserSkinManager& manager, QWidget* parent)
    : ColorPanel(manager, parent),
      users_(manager),
      button_background_(std::make_unique<ctrls::Panel>(this)),
      prev_(std::make_unique<ctrls::AnimatePicButton>(this)),
      next_(std::make_unique<ctrls::AnimatePicButton>(this)),
      add_(std::make_unique<ctrls::AnimatePicButton>(this)) {
  // These fourteen thumbnails are made once and refilled for every page. The inner lambda looks at
  // WhenDelete when it is called, so the owner may set it after construction.
  for (int b = 0; b < kSkinRows * kSkinColumns; ++b) {
    AddItem(true).WhenDelete = [this](int id) {
      if (WhenDelete) {
        WhenDelete(id);
      }
    };
  }
  ApplySkin<ctrls::AnimatePicButton>(prev_.get(), "palette_prev");
  ApplySkin<ctrls::AnimatePicButton>(next_.get(), "palette_next");
  ApplySkin<ctrls::AnimatePicButton>(add_.get(), "palette_add_skin");
  button_background_->background =
      ui::Look(jwbase::GetSkinImage("btnbg"));  // the ground of the two page buttons
  prev_->WhenAction = [this] { manager_.LoadPage(shown_page_ - 1, false); };
  next_->WhenAction = [this] { manager_.LoadPage(shown_page_ + 1, false); };
  add_->setText(QStringLiteral("添加图片"));  // the skin's look has no words of its own
  add_->WhenAction = [this] { AddPicture(); };
  ChoosePicture = AskForPicture;
  manager_.PageLoaded.connect(this, &ImageSkinPanel::OnPageLoaded);
  FillPage();
}

ImageSkinPanel::~ImageSkinPanel() = default;

void ImageSkinPanel::FillPage() {
  for (int b = 0; b < kSkinRows * kSkinColumns; ++b) {
    SkinThumbnail& item = *items_[b];
    item.hide();
    item.SetSelected(false);
    const SkinEntry entry = manager_.GetItem(b);
    // A slot without a skin stays hidden but keeps the entry of an earlier page.
    if (entry.id > 0) {
      item.SetSkin(entry);
      const int row = b / kSkinColumns;
      const int column = b % kSkinColumns;
      // Slot 9 is row 1, column 2, and so lands at x = 6 + 70 = 76, y = 3 + 40 = 43.
      item.setGeometry(6 + 35 * column, 3 + 40 * row, 33, 38);
      item.show();
    }
  }
  // The loop has unframed every thumbnail, so the old index must go before Select runs.
  selected_index_ = -1;
  if (const int current = manager_.CurrentIndex(); current >= 0) {
    selection_page_ = manager_.current_page();
    Select(current);
  }
  shown_page_ = manager_.current_page();
  // On page 1 of 3 only the next button is enabled, which keeps the page numbers asked for within
  // range.
  prev_->setEnabled(shown_page_ > 1);
  next_->setEnabled(shown_page_ < manager_.PageCount());
}

void ImageSkinPanel::OnCurrentImage(int id) {
  for (const auto& item : items_) {
    // The visibility test skips hidden slots, whose old entry could still match the id.
    // isVisibleTo(this) also works while the whole panel is hidden.
    if (item->isVisibleTo(this) && item->GetSkin().id == id) {
      Select(item->index());
      selection_page_ = shown_page_;
      return;
    }
  }
  ClearSelection();
}

void ImageSkinPanel::AddPicture() {
  if (WhenDialog) {
    WhenDialog(true);
  }
  const std::string path = ChoosePicture ? ChoosePicture() : std::string();
  if (!path.empty()) {
    users_.ImportPicture(path);
  }
  // Sent after a cancelled choice too, so every opening notice is paired with a closing one.
  if (WhenDialog) {
    WhenDialog(false);
  }
}

void ImageSkinPanel::resizeEvent(QResizeEvent*) {
  // Below the two rows of thumbnails: the page buttons on their ground, the add button right.
  const int bottom = height() - 2;
  button_background_->setGeometry(6, bottom - 19, 40, 19);
  prev_->setGeometry(8, bottom - 18, kPageButtonSide, kPageButtonSide);
  next_->setGeometry(8 + kPageButtonSide + 4, bottom - 18, kPageButtonSide, kPageButtonSide);
  add_->setGeometry(width() - 6 - kAddButton.width(), bottom - kAddButton.height(),
                    kAddButton.width(), kAddButton.height());
}

ColorRampPanel::ColorRampPanel(SkinManager& manager, QWidget* parent)
    : ColorPanel(manager, parent), slider_(this) {
  // Drops the frame set by the base constructor; this panel lies inside DefColorsPanel, which has
  // its own.
  background = ui::Look();
  slider_.SetImages(
      jwbase::GetSkinImage("selector_h").image, jwbase::GetSkinImage("selector_s").image,
      jwbase::GetSkinImage("selector_v").image, jwbase::GetSkinImage("selector_slider").image);
  slider_.WhenAction = [this] { OnSliderChange(); };
  // Runs from the event loop, after the constructors have finished, and is dropped if the panel is
  // destroyed first.
  QTimer::singleShot(0, this, [this] { SetColor(manager_.GetCurrentSkin().record.base_color); });
}

void ColorRampPanel::SyncToSkin(int id) { SetColor(manager_.FindSkin(id).record.base_color); }

void ColorRampPanel::OnSliderChange() {
  const QColor color = slider_.GetData();
  // The colour is captured by value, so a delayed call applies the colour of this change and does
  // not read the slider again.
  delay_.Post(10, 100, [this, color] { manager_.SetColor(color); });
}

void ColorRampPanel::resizeEvent(QResizeEvent*) { slider_.setGeometry(rect()); }

DefColorsPanel::DefColorsPanel(SkinManager& manager, QWidget* parent)
    : ColorPanel(manager, parent), ramp_(manager, this) {
  const QColor current = manager_.GetCurrentSkin().record.base_color;
  for (const QColor& preset : manager_.DefaultColors()) {
    SkinEntry entry;
    // A preset is an entry with just its base colour set, which lets OnItemClick treat it like a
    // skin.
    entry.record.base_color = preset;
    SkinThumbnail& item = AddItem(false);
    item.SetSkin(entry);
    const int column = item.index();
    item.setGeometry(6 + 27 * column, 3, 26, 28);
    // If two presets share the current colour, the first one is framed.
    if (preset == current && selected_index_ < 0) {
      Select(item.index());
    }
  }
}

void DefColorsPanel::SelectColor(const QColor& color) {
  // Keeps the present selection when it already has the colour; otherwise a duplicate preset would
  // lose its frame to the first match.
  if (selected_index_ >= 0 && items_[selected_index_]->GetSkin().record.base_color == color) {
    return;
  }
  for (const auto& item : items_) {
    if (item->GetSkin().record.base_color == color) {
      Select(item->index());
      return;
    }
  }
  ClearSelection();
}

void DefColorsPanel::resizeEvent(QResizeEvent*) {
  // In a panel 120 pixels high the slider starts at y = 51 and ends 10 pixels above the bottom.
  ramp_.setGeometry(5, height() - 10 - 59, width() - 5 - 4, 59);
}

}  // namespace skin
