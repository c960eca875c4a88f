#pragma once

#include "ctrls/edit_field.h"
#include "ctrls/key_ctrl.h"
#include "ctrls/option.h"

#include <QChildEvent>
#include <QWidget>

#include <functional>
#include <string>

namespace jwbase {
class ConfigImpl;
}  // namespace jwbase

namespace ctrls {

// A control bound to one configuration key: Load shows the stored value, Store writes the
// control's value back (only when it changed, for the check boxes and the text field). The
// store is the application's unless one is set. UI thread.
class ConfigCtrl {
 public:
  virtual ~ConfigCtrl() = default;
  virtual void Load() = 0;
  virtual void Store() = 0;

  std::function<void()> WhenChange;
  std::string key;
  jwbase::ConfigImpl* store = nullptr;

 protected:
  [[nodiscard]] jwbase::ConfigImpl& Store_() const;
  void Changed() const {
    if (WhenChange) WhenChange();
  }
};

// A check box bound to a boolean key; `inverted` stores the negation (ConfigOptionN).
class ConfigOption : public Option, public ConfigCtrl {
 public:
  explicit ConfigOption(QWidget* parent = nullptr, bool inverted = false);
  void Load() override;
  void Store() override;

 private:
  bool inverted_;
  bool loaded_ = false;
};

class ConfigOptionN : public ConfigOption {
 public:
  explicit ConfigOptionN(QWidget* parent = nullptr) : ConfigOption(parent, true) {}
};

// A skinned text field bound to a text key. With `store_always` it writes its text at every
// store, changed or not (a secret, whose stored form the store renews each time).
class ConfigEditString : public EditField, public ConfigCtrl {
 public:
  explicit ConfigEditString(QWidget* parent = nullptr);
  void Load() override;
  void Store() override;
  bool store_always = false;

 private:
  QString loaded_;
};

// A hot-key field bound to an integer key of the application store (whatever store is set).
class KeyConfigCtrl : public KeyCtrl, public ConfigCtrl {
 public:
  explicit KeyConfigCtrl(QWidget* parent = nullptr);
  void Load() override;
  void Store() override;
};

// A check box bound to the start-with-the-session entry `entry_name` instead of a key.
class AutoRunConfigOption : public Option, public ConfigCtrl {
 public:
  explicit AutoRunConfigOption(QWidget* parent = nullptr);
  void Load() override;
  void Store() override;
  std::string entry_name;

 private:
  int loaded_ = -1;
};

// A page that loads and stores its bound children, in child order, and forwards their
// changes to its own WhenChange.
class ConfigContainer : public QWidget, public ConfigCtrl {
 public:
  explicit ConfigContainer(QWidget* parent = nullptr);
  void Load() override;
  void Store() override;

 protected:
  void childEvent(QChildEvent* event) override;

 private:
  void Adopt(QObject* child);
};

}  // namespace ctrls
