/*
 * Runs the skin picker, a child widget that counts as open while its geometry is not empty. Open
 * reloads the manager's skins, sizes the panel and takes the focus; the retract button, a press in
 * the top band and the loss of focus all end in Collapse. A delete request from the skins page
 * passes through AskDelete to one of two prompts, and DeleteConfirmed then calls the manager.
 * delete_value_ carries the id from question to answer, and dialog_open_ holds off the collapse
 * while the picture dialog is up.
 */
#include "skin/palette/palette_ctrl.h"

#include "ctrls/look_painter.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/prompt.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "skin/palette/user_skin_manager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace skin {
namespace {

constexpr int kTitleBand = 24;  // a press this far below the top edge collapses the picker
constexpr QSize kRetractButton{47, 20};

}  // namespace

PaletteCtrl::PaletteCtrl(UserSkinManager& manager, QWidget& owner)
    : QWidget(&owner),
      manager_(manager),
      tabs_(this),
      skins_(manager, &tabs_.page_area()),
      colors_(manager, &tabs_.page_area()),
      retract_(std::make_unique<ctrls::AnimatePicButton>(this)),
      delete_prompt_(this),
      last_skin_prompt_(this),
      overlay_(this) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  tabs_.setGeometry(9, 28, kWidth - 9 - 9, 130);
  for (auto [index, page, title] :
       {std::tuple<int, QWidget*, const char*>{0, &skins_, "皮肤"}, {1, &colors_, "颜色"}}) {
    ctrls::TabsBase::Tab* tab = tabs_.InsertTab(index);
    tab->setText(QString::fromUtf8(title));
    tab->page = page;
    page->setVisible(index == 0);
  }
  tabs_.page_area().installEventFilter(this);
  ApplySkin<ctrls::TabsCtrl>(&tabs_, "colorize_tab");
  ApplySkin<ctrls::AnimatePicButton>(retract_.get(), "palette_retract");
  retract_->setGeometry(kWidth - 9 - kRetractButton.width(), 5, kRetractButton.width(),
                        kRetractButton.height());
  retract_->WhenAction = [this] { Collapse(); };

  DressPrompt(delete_prompt_, QStringLiteral("您确定要删除这个皮肤吗？"));
  DressPrompt(last_skin_prompt_, QStringLiteral("请至少保留一套皮肤"));
  // This prompt has nothing to confirm, so its cancel button, retitled, is the one way to answer
  // it.
  last_skin_prompt_.ok_button().hide();
  last_skin_prompt_.cancel_button().setText(QStringLiteral("确定"));
  delete_prompt_.WhenOk = [this] { DeleteConfirmed(delete_value_); };
  delete_prompt_.WhenCancel = [this] { ClosePrompts(); };
  last_skin_prompt_.WhenCancel = [this] { ClosePrompts(); };
  skins_.WhenDelete = [this](int id) { AskDelete(id); };
  skins_.WhenDialog = [this](bool open) {
    dialog_open_ = open;
    SignalDialog.emit(open);
  };
  ClosePrompts();
  // is_open() tests the geometry, not the visibility, so the picker must start with an empty
  // rectangle.
  setGeometry(QRect());
  hide();
  focus_watch_ = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

PaletteCtrl::~PaletteCtrl() {
  // Qt would drop this connection only in the QObject base destructor, after the members are gone;
  // a focus change while they are torn down must not reach OnFocusChanged.
  disconnect(focus_watch_);
  tabs_.page_area().removeEventFilter(this);
}

void PaletteCtrl::DressPrompt(ctrls::PromptCtrl& prompt, const QString& text) {
  prompt.background = jwbase::GetDataLoader().Get<ui::Look>("palette_prompt_main", ui::Look());
  prompt.SetText(text, 70, 32, 270, 52);
  prompt.SetImage(jwbase::GetSkinImage("image_exclamation").image, 20, 22, 68, 67);
  prompt.SetButtons("palette_prompt_btn", true);
}

void PaletteCtrl::Open() {
  manager_.Reload();
  const QWidget& owner = *parentWidget();
  // Its right edge stays inside the owner, whose border would cut it otherwise.
  setGeometry(owner.width() - std::max(kRightOffset, kWidth), kTop, kWidth, kHeight);
  show();
  raise();
  tabs_.SetActiveTab(0);
  // The picker must hold the focus itself, or there would be no focus change to collapse it later.
  setFocus(Qt::PopupFocusReason);
}

void PaletteCtrl::Collapse() {
  // Emptied before hide(): hiding may move the focus, and OnFocusChanged then sees a closed picker
  // and does not collapse it a second time.
  setGeometry(QRect());
  hide();
  ClosePrompts();
  SignalRetracted.emit();
}

bool PaletteCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &tabs_.page_area() && event->type() == QEvent::Resize) {
    const QRect area = tabs_.page_area().rect();
    skins_.setGeometry(area);
    colors_.setGeometry(area);
  }
  return false;
}

void PaletteCtrl::OnFocusChanged(QWidget* now) {
  if (!is_open() || dialog_open_) {
    return;
  }
  // A null widget means the focus left the application. Children, the prompts among them, count as
  // inside.
  if (now == nullptr || (now != this && !isAncestorOf(now))) {
    Collapse();
  }
}

void PaletteCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() <= kTitleBand) {
    Collapse();
  }
}

void PaletteCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ctrls::PaintLook(painter, rect(),
                   jwbase::GetDataLoader().Get<ui::Look>("colorizeframe", ui::Look()));
}

void PaletteCtrl::ShowPrompt(ctrls::PromptCtrl& prompt, const QString& value) {
  // The overlay covers the whole picker and is raised first, the prompt after it, so the pages
  // below get no presses while the question stands.
  overlay_.setGeometry(rect());
  overlay_.show();
  overlay_.raise();
  delete_value_ = value;
  prompt.setGeometry(10, 48, width() - 10 - 11, height() - 48 - 10);
  prompt.show();
  prompt.raise();
}

void PaletteCtrl::AskDelete(int id) {
  if (manager_.SkinCount() > 1) {
    ShowPrompt(delete_prompt_, QString::number(id));
  } else {
    // The last skin is never offered for deletion; -1 only replaces the id of an earlier question.
    ShowPrompt(last_skin_prompt_, QStringLiteral("-1"));
  }
}

void PaletteCtrl::DeleteConfirmed(const QString& value) {
  if (manager_.DeleteSkin(value.toInt())) {
    manager_.Reload();
  } else {
    ctrls::ShowPromptOK(this, QStringLiteral("[12pt 删除皮肤失败"));
  }
  // Runs after success and failure alike, so the picker is usable again either way.
  ClosePrompts();
}

void PaletteCtrl::ClosePrompts() {
  overlay_.hide();
  delete_prompt_.hide();
  last_skin_prompt_.hide();
}

}  // namespace skin
