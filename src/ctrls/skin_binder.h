#pragma once

#include <string>

class QWidget;

namespace ctrls {

class Button;

// What the control library asks of the skin's bindings, which are built above it: dress a
// window, a progress bar or a check box by its skin name, and give a button its look. Until
// the skin installs its binder, nothing happens and the controls keep their stock looks.
// UI thread.
class SkinBinder {
 public:
  virtual ~SkinBinder() = default;
  virtual void BindWindow(QWidget& window, const std::string& skin_name) = 0;
  virtual void BindProgress(QWidget& progress, const std::string& skin_name) = 0;
  virtual void BindOption(QWidget& option, const std::string& skin_name) = 0;
  virtual void ApplyButton(Button& button, const std::string& skin_name) = 0;
};

// Not owned; null removes it.
void InstallSkinBinder(SkinBinder* binder);
[[nodiscard]] SkinBinder* InstalledSkinBinder();

// Called with the address of every frame and non-client part as it is destroyed, so that the
// skin forgets it. Null removes it.
using PartDestroyedHook = void (*)(const void* part);
void InstallPartDestroyedHook(PartDestroyedHook hook);
void NotifyPartDestroyed(const void* part);

void BindWindowSkin(QWidget& window, const std::string& skin_name);
void BindProgressSkin(QWidget& progress, const std::string& skin_name);
void BindOptionSkin(QWidget& option, const std::string& skin_name);
void ApplyButtonSkin(Button& button, const std::string& skin_name);

}  // namespace ctrls
