/*
 * Binds the proxy page's controls to their settings and lays them out. The text fields and the
 * authentication box carry their own keys, while the proxy type is a plain switch whose value Load
 * and Store here read and write themselves. The type decides whether the proxy fields take input,
 * and last_type_ remembers it so that a repeated choice can be told from a real change.
 */
#include "mainwnd/network_panel.h"

#include "config/config_impl.h"
#include "mainwnd/settings_layout.h"
#include "skin/bind/skin_items.h"

namespace jwtalk {
namespace {

constexpr char kTypeKey[] = "proxy.type";
// Index of the switch's second line; index 0 is automatic detection. The stored number is this
// index, so the order of the lines in the label must not change.
constexpr int kUseProxy = 1;

}  // namespace

NetworkPanel::NetworkPanel() {
  l5_text_.setText(SettingsText("Proxy"));
  type_.SetLabel(SettingsText("&Detect proxy automatically\n&Use the following proxy"));
  host_label_.setText(SettingsText("Host:"));
  port_label_.setText(SettingsText("Port:"));
  auth_.setText(SettingsText("&Proxy requires Authentication"));
  username_label_.setText(SettingsText("Username:"));
  password_label_.setText(SettingsText("Password:"));
  const std::pair<ctrls::ConfigEditString*, const char*> edits[] = {{&host_, "proxy.host"},
                                                                    {&port_, "proxy.port"},
                                                                    {&username_, "proxy.username"},
                                                                    {&passwd_, "proxy.passwd"}};
  // The key is set before Load, which is passed nothing else to tell it what to read.
  for (const auto& [edit, key] : edits) {
    edit->key = key;
    edit->Load();
    skin::ApplySkin<ctrls::EditField>(edit, "edit_field_cfg");
  }
  auth_.key = "proxy.auth";
  auth_.Load();
  passwd_.Password(true);
  passwd_.store_always = true;  // the keyring's copy is renewed, and a clear one moves there

  type_.WhenAction = [this](int) { OnTypeChanged(); };
  setAttribute(Qt::WA_TranslucentBackground);
  skin::ApplySkin<ctrls::Switch>(&type_, "Switch");
  skin::ApplySkin<ctrls::Option>(&auth_, "Option");
}

void NetworkPanel::resizeEvent(QResizeEvent* event) {
  ctrls::ConfigContainer::resizeEvent(event);
  PlaceSettingsCtrls({{&l5_text_, LeftWidth(8, 25), TopHeight(10, 19)},
                      {&l5_img_, LeftRight(35, 5), TopHeight(10, 19)},
                      {&type_, LeftRight(9, 9), TopHeight(30, 62)},
                      {&host_label_, LeftWidth(44, 55), TopHeight(86, 22)},
                      {&port_label_, LeftWidth(170, 55), TopHeight(86, 22)},
                      {&host_, LeftWidth(99, 64), TopHeight(87, 20)},
                      {&port_, LeftWidth(205, 64), TopHeight(87, 20)},
                      {&auth_, LeftWidth(44, 244), TopHeight(108, 22)},
                      {&username_label_, LeftWidth(44, 100), TopHeight(130, 22)},
                      {&password_label_, LeftWidth(44, 100), TopHeight(152, 22)},
                      {&username_, LeftWidth(150, 100), TopHeight(131, 20)},
                      {&passwd_, LeftWidth(150, 100), TopHeight(154, 20)}},
                     size());
}

void NetworkPanel::EnableProxyFields(bool enable) {
  // Only the controls that take input follow the type; their labels are left as they are.
  for (QWidget* field :
       std::initializer_list<QWidget*>{&auth_, &host_, &port_, &username_, &passwd_}) {
    field->setEnabled(enable);
  }
}

void NetworkPanel::OnTypeChanged() {
  const int chosen = type_.index();
  // Choosing the line that is already chosen must not report a change.
  if (chosen == last_type_) {
    return;
  }
  last_type_ = chosen;
  EnableProxyFields(chosen == kUseProxy);
  Changed();
}

void NetworkPanel::Load() {
  (void)jwbase::AppConfig().GetValue(kTypeKey, last_type_);  // a missing or bad value keeps it
  // Only 0 and 1 have a line in the switch. A stored 5, for example, selects -1, and the fields
  // are disabled because 5 is not kUseProxy.
  type_.SetIndex(last_type_ == 0 || last_type_ == kUseProxy ? last_type_ : -1);
  EnableProxyFields(last_type_ == kUseProxy);
  ctrls::ConfigContainer::Load();
}

void NetworkPanel::Store() {
  jwbase::AppConfig().SetValue(kTypeKey, type_.index());
  ctrls::ConfigContainer::Store();
}

}  // namespace jwtalk
