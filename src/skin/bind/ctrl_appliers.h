#pragma once

#include "ctrls/anim_ctrls.h"
#include "ctrls/button.h"
#include "ctrls/ctrl_frame.h"
#include "ctrls/edit_field.h"
#include "ctrls/menu_bar.h"
#include "ctrls/multi_button.h"
#include "ctrls/nc_window.h"
#include "ctrls/option.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/scroll_bar.h"
#include "ctrls/splitter_frame.h"
#include "ctrls/static_rect.h"
#include "ctrls/static_text.h"
#include "ctrls/switch_ctrl.h"
#include "ctrls/tabs_ctrl.h"
#include "ctrls/tree_ctrl.h"
#include "skin/data_loader.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <set>
#include <string>

namespace skin {

using jwbase::DataLoader;

// The appliers: each sets one control from the members below its dotted skin key and answers
// whether it found anything. The empty key stands for the type's default node ("Button" for
// a button); a key without a node applies nothing. Every applier runs its base applier first,
// then its own members in order. UI thread.
bool ApplyCtrl(DataLoader& loader, const std::string& key, QWidget& ctrl);
bool ApplyStaticText(DataLoader& loader, const std::string& key, QLabel& text);
bool ApplyPusher(DataLoader& loader, const std::string& key, QAbstractButton& pusher);
bool ApplyButton(DataLoader& loader, const std::string& key, ctrls::Button& button);
bool ApplyCtrlsStaticText(DataLoader& loader, const std::string& key, ctrls::StaticText& text);
bool ApplyProgressCtrl(DataLoader& loader, const std::string& key, ctrls::ProgressCtrl& progress);
bool ApplyOption(DataLoader& loader, const std::string& key, ctrls::Option& option);
bool ApplyStaticRect(DataLoader& loader, const std::string& key, ctrls::StaticRect& rect);
bool ApplyImageCtrl(DataLoader& loader, const std::string& key, ctrls::ImageCtrl& image);
bool ApplyTabsCtrl(DataLoader& loader, const std::string& key, ctrls::TabsCtrl& tabs);
bool ApplyScrollBar(DataLoader& loader, const std::string& key, ctrls::ScrollBar& bar);
bool ApplyTreeCtrl(DataLoader& loader, const std::string& key, ctrls::TreeCtrl& tree);
bool ApplySwitch(DataLoader& loader, const std::string& key, ctrls::Switch& choice);
bool ApplyEditField(DataLoader& loader, const std::string& key, ctrls::EditField& field);
bool ApplyEditString(DataLoader& loader, const std::string& key, ctrls::EditString& field);
bool ApplyMultiButton(DataLoader& loader, const std::string& key, ctrls::MultiButton& button);
bool ApplySplitterFrame(DataLoader& loader, const std::string& key,
                        ctrls::SplitterFrame& splitter);
bool ApplyMenuBar(DataLoader& loader, const std::string& key, ctrls::MenuBar& bar);
bool ApplyToolBar(DataLoader& loader, const std::string& key, ctrls::ToolBar& bar);
bool ApplyNcCtrlBase(DataLoader& loader, const std::string& key, ctrls::NcCtrlBase& nc);
bool ApplyNcWindow(DataLoader& loader, const std::string& key, ctrls::NcWindow& window);
bool ApplyAnimateNcWindow(DataLoader& loader, const std::string& key,
                          ctrls::AnimateNcWindow& window);
bool ApplyAnimatePicButton(DataLoader& loader, const std::string& key,
                           ctrls::AnimatePicButton& button);
// Reads the active frame at `key` straight into `frame`, with the store's reference resolution
// (no caching: the frame itself is the target).
bool ApplyActiveFrame(DataLoader& loader, const std::string& key, ctrls::ActiveFrame& frame);
// The frame every control frame lookup starts from: no look, margins from the look.
[[nodiscard]] const skin::AFrame& GetDefaultAFrame();

// The applier of each bindable type, chosen by overload.
inline bool ApplierOf(DataLoader& l, const std::string& k, QWidget& c) {
  return ApplyCtrl(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, QLabel& c) {
  return ApplyStaticText(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::Button& c) {
  return ApplyButton(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::AnimatePicButton& c) {
  return ApplyAnimatePicButton(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::StaticText& c) {
  return ApplyCtrlsStaticText(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::ProgressCtrl& c) {
  return ApplyProgressCtrl(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::Option& c) {
  return ApplyOption(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::StaticRect& c) {
  return ApplyStaticRect(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::ImageCtrl& c) {
  return ApplyImageCtrl(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::TabsCtrl& c) {
  return ApplyTabsCtrl(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::ScrollBar& c) {
  return ApplyScrollBar(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::TreeCtrl& c) {
  return ApplyTreeCtrl(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::Switch& c) {
  return ApplySwitch(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::EditField& c) {
  return ApplyEditField(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::EditString& c) {
  return ApplyEditString(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::MultiButton& c) {
  return ApplyMultiButton(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::SplitterFrame& c) {
  return ApplySplitterFrame(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::MenuBar& c) {
  return ApplyMenuBar(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::ToolBar& c) {
  return ApplyToolBar(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::NcCtrlBase& c) {
  return ApplyNcCtrlBase(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::NcWindow& c) {
  return ApplyNcWindow(l, k, c);
}
inline bool ApplierOf(DataLoader& l, const std::string& k, ctrls::AnimateNcWindow& c) {
  return ApplyAnimateNcWindow(l, k, c);
}

// One application of `key` to `ctrl`: the applier of T inside the store's reference
// resolution, so that a key whose own node gives nothing takes what its "@" references give.
template <class T>
bool Apply(DataLoader& loader, const std::string& key, T& ctrl) {
  std::set<std::string> visited;
  return loader.ParseReferenced(key, ctrl, visited, [&loader](const std::string& k, T& c) {
    return ApplierOf(loader, k, c);
  });
}

}  // namespace skin
