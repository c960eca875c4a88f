#pragma once

// The two pages of the skin picker: the account's skins (fourteen thumbnails a page, paging,
// deletion, an own picture) and the colours (nine presets and a colour slider). Each page
// follows the skin manager's announcements; every choice goes to the manager. UI thread.

#include "ctrls/color_slider.h"
#include "ctrls/delay_call.h"
#include "net/sigslot.h"
#include "skin/palette/skin_thumbnail.h"

#include <QColor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ctrls {
class AnimatePicButton;
}

namespace skin {

class SkinManager;
class UserSkinManager;

// What the pages share: a grid of thumbnails with at most one selected.
class ColorPanel : public ctrls::Panel, public sigslot::has_slots<> {
 public:
  ColorPanel(SkinManager& manager, QWidget* parent);

  // A thumbnail was chosen: it becomes the page's selection and the manager changes to it.
  void OnItemClick(SkinThumbnail& item);
  void ClearSelection();
  [[nodiscard]] int selected_index() const { return selected_index_; }
  [[nodiscard]] SkinThumbnail& item(int index) { return *items_.at(index); }
  [[nodiscard]] int item_count() const { return static_cast<int>(items_.size()); }

 protected:
  virtual void OnCurrentColor(QColor color) = 0;
  virtual void OnCurrentImage(int id) = 0;
  SkinThumbnail& AddItem(bool deletable);
  void Select(int index);

  SkinManager& manager_;
  std::vector<std::unique_ptr<SkinThumbnail>> items_;
  int selected_index_ = -1;
  int shown_page_ = 1;
  int selection_page_ = -1;
};

// The skins page.
class ImageSkinPanel : public ColorPanel {
 public:
  ImageSkinPanel(UserSkinManager& manager, QWidget* parent);
  ~ImageSkinPanel() override;

  // Shows the manager's page: its thumbnails, the selection and the paging buttons.
  void FillPage();
  // Asks for a picture file and hands it to the manager.
  void AddPicture();

  std::function<void(int id)> WhenDelete;
  std::function<void(bool open)> WhenDialog;  // the file dialog opens, then closes
  // The file the user picks (empty: none); a file dialog unless replaced.
  std::function<std::string()> ChoosePicture;

  [[nodiscard]] ctrls::AnimatePicButton& prev_button() { return *prev_; }
  [[nodiscard]] ctrls::AnimatePicButton& next_button() { return *next_; }
  [[nodiscard]] ctrls::AnimatePicButton& add_button() { return *add_; }

 protected:
  void OnCurrentColor(QColor) override { ClearSelection(); }
  // A skin that became current elsewhere (an import, a restored choice) is framed when shown.
  void OnCurrentImage(int id) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnPageLoaded() { FillPage(); }

  UserSkinManager& users_;
  std::unique_ptr<ctrls::Panel> button_background_;
  std::unique_ptr<ctrls::AnimatePicButton> prev_;
  std::unique_ptr<ctrls::AnimatePicButton> next_;
  std::unique_ptr<ctrls::AnimatePicButton> add_;
};

// The colour slider below the presets.
class ColorRampPanel : public ColorPanel {
 public:
  ColorRampPanel(SkinManager& manager, QWidget* parent);

  void SetColor(const QColor& color) { slider_.SetData(color); }
  void SyncToSkin(int id);
  [[nodiscard]] ctrls::ColorSelectSlider& slider() { return slider_; }

 protected:
  void OnCurrentColor(QColor color) override { SetColor(color); }
  void OnCurrentImage(int id) override { SyncToSkin(id); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSliderChange();

  ctrls::ColorSelectSlider slider_;
  ctrls::DelayCall delay_;
};

// The colours page.
class DefColorsPanel : public ColorPanel {
 public:
  DefColorsPanel(SkinManager& manager, QWidget* parent);

  void SelectColor(const QColor& color);
  [[nodiscard]] ColorRampPanel& ramp() { return ramp_; }

 protected:
  void OnCurrentColor(QColor color) override { SelectColor(color); }
  void OnCurrentImage(int) override { ClearSelection(); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  ColorRampPanel ramp_;
};

}  // namespace skin
