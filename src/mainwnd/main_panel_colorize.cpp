#include "mainwnd/main_panel_colorize.h"

#include "config/config_impl.h"
#include "ctrls/colorize.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"
#include "skin/colorize_hook.h"
#include "skin/palette/palette_ctrl.h"

#include <QPainter>

namespace jwtalk {
namespace {

constexpr int kTopBandHeight = 85;  // above the main tabs
constexpr int kButtonSide = 16;

}  // namespace

// Paints the current colourisation's texture (a picture skin's picture) over the panel's top,
// below every other control, scaled to cover the band.
class MainPanelColorize::TextureBand : public QWidget {
 public:
  explicit TextureBand(QWidget& panel) : QWidget(&panel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lower();
    // Lives as long as the band: the callback list keeps a guarded call.
    skin::WhenColorizeChanged().push_back([alive = alive_] {
      if (*alive != nullptr) (*alive)->update();
    });
    *alive_ = this;
  }
  ~TextureBand() override { *alive_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage& texture = ctrls::CurrentColorization().texture;
    if (texture.isNull()) {
      return;
    }
    QPainter painter(this);
    const QImage cover =
        texture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.setOpacity(0.85);
    painter.drawImage(0, 0, cover, (cover.width() - width()) / 2, 0, width(), height());
  }

 private:
  std::shared_ptr<TextureBand*> alive_ = std::make_shared<TextureBand*>(nullptr);
};

MainPanelColorize::MainPanelColorize(MainWndClient& client, QWidget& panel)
    : client_(client), panel_(panel), band_(std::make_unique<TextureBand>(panel)), button_(&panel) {
  skin::ApplySkin<ctrls::Button>(&button_, "main_colorizingbtn");
  button_.WhenAction = [this] { OpenPalette(); };
  button_.setVisible(client_.GetUserSkinManager() != nullptr);
  band_->lower();
}

MainPanelColorize::~MainPanelColorize() = default;

void MainPanelColorize::Layout(int width) {
  band_->setGeometry(1, 1, std::max(0, width - 2), kTopBandHeight - 1);
  band_->lower();
  // Left of the settings button in the title band.
  button_.setGeometry(width - 93 - 6 - kButtonSide, 4, kButtonSide, kButtonSide);
}

void MainPanelColorize::OpenPalette() {
  skin::UserSkinManager* manager = client_.GetUserSkinManager();
  if (manager == nullptr) {
    return;
  }
  if (!palette_) {
    palette_ = std::make_unique<skin::PaletteCtrl>(*manager, panel_);
    jwbase::AppConfig().SetValue("main.notify-colorize", 0);
  }
  palette_->Open();
}

void MainPanelColorize::OnPanelPress(const QWidget& child) {
  if (!palette_ || !palette_->is_open() || &child == palette_.get() ||
      palette_->isAncestorOf(&child) || &child == &button_) {
    return;
  }
  palette_->Collapse();
}

}  // namespace jwtalk
