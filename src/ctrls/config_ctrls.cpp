/*
 * Binds check boxes, text fields and hot-key fields to stored settings. Load puts the stored value
 * into the control, and most kinds remember it so that Store can tell whether anything changed.
 * User edits go out through WhenChange, which a container takes over for its direct children, so
 * nested pages pass changes upwards.
 */
#include "ctrls/config_ctrls.h"

#include "base/system_routines.h"
#include "config/config_impl.h"

namespace ctrls {

jwbase::ConfigImpl& ConfigCtrl::Store_() const {
  return store != nullptr ? *store : jwbase::AppConfig();
}

ConfigOption::ConfigOption(QWidget* parent, bool inverted) : Option(parent), inverted_(inverted) {
  // The clicked signal comes from user action and not from setChecked, so loading does not report
  // a change.
  connect(this, &QAbstractButton::clicked, this, [this] { Changed(); });
}

void ConfigOption::Load() {
  // The comparison works as exclusive or: with inverted_ set, a stored true shows as unchecked,
  // and Store applies the same flip on the way back.
  loaded_ = Store_().GetBool(key) != inverted_;
  SetData(loaded_ ? 1 : 0);
}

void ConfigOption::Store() {
  const bool now = isChecked();
  if (now == loaded_) return;  // unchanged: nothing written, no change signal
  loaded_ = now;
  Store_().SetValue(key, now != inverted_);
}

ConfigEditString::ConfigEditString(QWidget* parent) : EditField(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] { Changed(); });
}

void ConfigEditString::Load() {
  loaded_ = QString::fromStdString(Store_().GetString(key));
  setText(loaded_);
}

void ConfigEditString::Store() {
  if (store_always || text() != loaded_) Store_().SetValue(key, text().toStdString());
}

KeyConfigCtrl::KeyConfigCtrl(QWidget* parent) : KeyCtrl(parent) {
  WhenAction = [this] { Changed(); };
}

void KeyConfigCtrl::Load() {
  // The qualification is needed because KeyCtrl has a key() of its own.
  const std::string& name = ConfigCtrl::key;
  if (name.empty()) return;
  uint32_t value = 0;
  if (jwbase::AppConfig().GetValue(name, value)) SetKey(value);
}

void KeyConfigCtrl::Store() {
  const std::string& name = ConfigCtrl::key;
  if (name.empty()) return;
  jwbase::AppConfig().SetValue(name, KeyCtrl::key());
}

AutoRunConfigOption::AutoRunConfigOption(QWidget* parent) : Option(parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { Changed(); });
}

void AutoRunConfigOption::Load() {
  loaded_ = jwbase::IsAutoStartSet(entry_name) ? 1 : 0;
  SetData(loaded_);
}

void AutoRunConfigOption::Store() {
  const int now = isChecked() ? 1 : 0;
  // Before the first Load loaded_ is -1, which matches neither state, so Store then writes
  // whatever the box shows.
  if (now != loaded_) (void)jwbase::SetAutoStart(now == 1, entry_name);
}

ConfigContainer::ConfigContainer(QWidget* parent) : QWidget(parent) {}

void ConfigContainer::Adopt(QObject* child) {
  if (auto* bound = dynamic_cast<ConfigCtrl*>(child)) {
    // This replaces any handler the child had, so listeners belong on the container.
    bound->WhenChange = [this] { Changed(); };
  }
}

void ConfigContainer::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // A child announces itself before its own constructor has run: look again once it is built.
  if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded) {
    Adopt(event->child());
  }
}

void ConfigContainer::Load() {
  for (QObject* child : children()) {
    // Adopting again here catches children whose cast failed while they were still being
    // constructed; repeating it is harmless because it sets the same handler.
    Adopt(child);
    if (auto* bound = dynamic_cast<ConfigCtrl*>(child)) bound->Load();
  }
}

void ConfigContainer::Store() {
  for (QObject* child : children()) {
    if (auto* bound = dynamic_cast<ConfigCtrl*>(child)) bound->Store();
  }
}

}  // namespace ctrls
