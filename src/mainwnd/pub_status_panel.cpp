/*
 * Lays out a small status editor with its button and tells the owner, through WhenPost and
 * WhenCancel, what the user did. It neither posts nor hides itself. A repeating timer runs from
 * Show until the focus leaves or Cancel is called, and it is what notices a click elsewhere.
 */
#include "mainwnd/pub_status_panel.h"

#include "appdata/translation_catalogue.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"
#include "ui/key_codes.h"
#include "ui/time_callback.h"

#include <QApplication>

namespace jwtalk {

namespace {

constexpr int kFocusWatchTimer = 1;

}  // namespace

PubStatusPanel::PubStatusPanel(QWidget* parent) : QWidget(parent) {
  for (QWidget* child : std::initializer_list<QWidget*>{&background_, &post_, &edit_}) {
    child->setParent(this);
  }
  ui::Pos(background_).HSizePos(0, 0).VSizePos(0, 0);
  // A disabled background takes neither clicks nor the focus, so it serves as a picture only.
  background_.setEnabled(false);
  ui::Pos(post_).RightPos(5, 60).BottomPos(2, 24);
  ui::Pos(edit_).HSizePos(1, 1).VSizePos(1, 30);
  edit_.setFrameShape(QFrame::NoFrame);
  edit_.WhenKey = [this](uint32_t key) { OnEditKey(key); };
  post_.setText(QString::fromStdString(appdata::Translate("Post")));
  post_.WhenAction = [this] {
    if (WhenPost) WhenPost();
  };
  skin::ApplySkin<ctrls::Button>(&background_, "reply_button");
  skin::ApplySkin<ctrls::Button>(&post_, "reply_button");
  skin::ApplySkin<ctrls::Button>(&background_, "pubstatusbg");
}

// The timer's callback holds this, so it must not outlive the panel.
PubStatusPanel::~PubStatusPanel() { ui::KillAllTimeCallbacks(this); }

void PubStatusPanel::Show() {
  show();
  raise();
  watching_ = true;
  // The negative delay makes the timer repeat until StopFocusWatch kills it.
  ui::SetTimeCallback(
      this, -kFocusWatchMs, [this] { OnFocusWatch(); }, kFocusWatchTimer);
  edit_.setFocus();
}

void PubStatusPanel::Cancel() {
  StopFocusWatch();
  if (WhenCancel) WhenCancel();
}

void PubStatusPanel::OnFocusWatch() {
  const QWidget* focus = QApplication::focusWidget();
  // No focus widget at all, as when another application becomes active, counts as lost focus too.
  if (focus != nullptr && (focus == this || isAncestorOf(focus))) return;
  // The watch ends before the owner is told, so one loss of focus cancels only once.
  StopFocusWatch();
  if (WhenCancel) WhenCancel();
}

void PubStatusPanel::OnEditKey(uint32_t key) {
  if ((key & ~ui::K_MODIFIERS) == ui::K_ESCAPE && WhenCancel) WhenCancel();
}

void PubStatusPanel::StopFocusWatch() {
  watching_ = false;
  ui::KillTimeCallback(this, kFocusWatchTimer);
}

}  // namespace jwtalk
