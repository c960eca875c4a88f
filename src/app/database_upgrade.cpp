/*
 * Runs the updater behind its progress window when the scan finds old databases, and otherwise
 * continues start-up directly; WhenFinished is set before Start so that the end of the work finds
 * it.
 */
#include "app/database_upgrade.h"

#include "app/pre_update_wnd.h"
#include "storage/db_updater.h"

namespace jwtalk {

std::unique_ptr<DBUpdater> UpgradeDatabasesThen(std::function<void()> continue_startup) {
  auto updater = std::make_unique<DBUpdater>();
  updater->WhenFinished = continue_startup;
  if (updater->ScanFeedDatabases() > 0) {
    auto* window = new PreUpdateWnd(*updater);  // deletes itself
    updater->Start();
    window->Popup();
  } else {
    continue_startup();
  }
  return updater;
}

}  // namespace jwtalk
