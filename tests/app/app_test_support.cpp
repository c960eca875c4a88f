/*
 * Sets up the process-wide state that app tests share and reads stored history back. The skin and
 * folder helpers both create the application first, so a test can start with either; later calls
 * reuse the same application object.
 */
#include "app_test_support.h"

#include "app/app_startup.h"
#include "config/config_impl.h"
#include "skin/bind/skin_setup.h"
#include "storage/data_manager.h"

#include <QApplication>

#include <cstdlib>
#include <mutex>

namespace jwtalk {

void EnsureTestApplication() {
  // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
  // static rather than locals.
  static int argc = 3;
  static char program[] = "zarn";
  static char com[] = "-com";
  static char id[] = "4711";
  static char* argv[] = {program, com, id, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    new QApplication(argc, argv);  // lives to the end of the test program
  }
  SetUpProcessTables();  // once per process, as the program's start-up
}

void UseStartUpSkin() {
  EnsureTestApplication();
  static std::once_flag once;
  std::call_once(once, [] { skin::InstallSkinSystem(); });
  skin::LoadBuiltInSkin();
}

void UseFreshFolders(const std::filesystem::path& dir) {
  EnsureTestApplication();
  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  // The per-user settings and the copied templates live in the data folder: never the real one.
  ::setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir / "xdg-cache").c_str(), 1);
  // Clearing comes first; in the other order it would wipe the folder set on the next line.
  jwbase::AppConfig().ClearSettings();
  jwbase::AppConfig().SetValue("run.config-dir", dir.string());
}

std::vector<std::string> HistoryBodies(const std::string& self, const std::string& jid, int type) {
  DataManager reread(self);
  reread.Load();
  std::vector<Message> rows;
  (void)reread.LoadHistory(jid, rows, type, 0, 0);
  // The rows arrive newest first, so walking them backwards turns "b", "a" into "a", "b".
  std::vector<std::string> bodies;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    bodies.push_back(row->body);
  }
  return bodies;
}

}  // namespace jwtalk
