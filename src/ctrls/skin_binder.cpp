/*
 * Passes skin requests from the controls to one installed binder, and part addresses to one
 * installed hook. Each call tests its pointer on the spot, so a request made before installation
 * is dropped, not queued, and must be made again afterwards.
 */
#include "ctrls/skin_binder.h"

namespace ctrls {
namespace {

// Neither pointer owns anything, so install null before destroying the binder.
SkinBinder* installed = nullptr;
PartDestroyedHook part_destroyed = nullptr;

}  // namespace

void InstallSkinBinder(SkinBinder* binder) { installed = binder; }
SkinBinder* InstalledSkinBinder() { return installed; }

void InstallPartDestroyedHook(PartDestroyedHook hook) { part_destroyed = hook; }
void NotifyPartDestroyed(const void* part) {
  if (part_destroyed != nullptr) part_destroyed(part);
}

void BindWindowSkin(QWidget& window, const std::string& skin_name) {
  if (installed != nullptr) installed->BindWindow(window, skin_name);
}
void BindProgressSkin(QWidget& progress, const std::string& skin_name) {
  if (installed != nullptr) installed->BindProgress(progress, skin_name);
}
void BindOptionSkin(QWidget& option, const std::string& skin_name) {
  if (installed != nullptr) installed->BindOption(option, skin_name);
}
void ApplyButtonSkin(Button& button, const std::string& skin_name) {
  if (installed != nullptr) installed->ApplyButton(button, skin_name);
}

}  // namespace ctrls
