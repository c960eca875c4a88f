/*
 * Runs the whole life of the program in one function, AppMain, whose helpers each do one step.
 * Folders come first, then the log, the configuration, crash reporting, the language, the
 * databases and the skin. A pending update can end the run there; otherwise templates and
 * statistics follow, then the Client and the event loop. Shutdown starts with the Client and
 * leaves the log, the crash handler and the health object for last. The steps share the global
 * configuration and the statistics tool, so moving one can change what a later one reads.
 */
#include "app/app_startup.h"

#include "app/app_client.h"
#include "app/command_line.h"
#include "app/crash_handler.h"
#include "app/feed_template_files.h"
#include "app/log_file.h"
#include "app/program_temp_folder.h"
#include "app/service_settings_config.h"
#include "app/startup_config.h"
#include "app/startup_folders.h"
#include "app/template_registration.h"
#include "app/version_record.h"
#include "appdata/image_lists.h"
#include "appdata/menu_cmd.h"
#include "appdata/translation_catalogue.h"
#include "base/event_trace.h"
#include "base/health_moniter.h"
#include "base/http_keeper.h"
#include "base/perf_monitor.h"
#include "base/stat_tool.h"
#include "base/system_routines.h"
#include "base/tick_clock.h"
#include "chat/chat_rich_objects.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "ctrls/prompt.h"
#include "feed/table_ctrl.h"
#include "mainwnd/loading_animations.h"
#include "net/logging.h"
#include "photo/note_page.h"
#include "platform/browser_protocol.h"
#include "platform/keyring.h"
#include "platform/program_path.h"
#include "skin/bind/skin_setup.h"
#include "skin/framework_colors.h"
#include "social/fb_user_config_info.h"
#include "social/story_template_files.h"
#include "storage/common_accounts.h"
#include "storage/user_account_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace jwtalk {
namespace {

// How long the exit waits for the keyring to take what the last saves gave it.
constexpr std::chrono::seconds kKeyringExitBudget{2};

// Qt converts and scales large pictures on its global thread pool, by default with as many
// threads as the machine has cores, each kept for half a minute after its work. Two are all a
// picture of this program needs, on any machine.
void LimitQtWorkerThreads() {
  // The clamp gives 1 thread on a single core and 2 on eight cores.
  constexpr int kQtWorkers = 2;
  QThreadPool::globalInstance()->setMaxThreadCount(
      std::clamp(QThread::idealThreadCount(), 1, kQtWorkers));
}

// The numbers show in the log how far a start got. If [4] is the last one, the run stopped in the
// HTTP cache, the skin system or the prompt defaults. Call it only after OpenLog.
void Checkpoint(int number) { net::LogLine(net::LogSeverity::kInfo) << "[" << number << "]"; }

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  // Entry 0 is the program itself, so the options begin at 1; an empty list gives no arguments.
  for (qsizetype i = 1; i < all.size(); ++i) {
    args.push_back(all[i].toStdString());
  }
  return args;
}

void OpenLog(const StartupFolders& folders, std::uint32_t start_tick) {
  const std::filesystem::path log_folder = folders.LogFolder();
  // Old logs are cleared before this process opens its own, which is named by its process id so
  // that two running instances do not share a file.
  LogFile::RemoveOldLogs(log_folder, std::time(nullptr));
  ProcessLogFile().Open(LogFile::ProcessLogPath(log_folder, getpid()),
                        JoinPath(folders.app_data, "vezozoz.log"));
  WriteLogOpening(jwbase::TickCount() - start_tick);
}

void InstallCrashReporting(const StartupFolders& folders) {
  // A failed installation is only logged. The annotations and the restart variables below are set
  // in either case, and start-up goes on.
  if (!jwbase::InstallCrashHandler(jwbase::AppConfig().GetString("main.crashurl"))) {
    net::LogLine(net::LogSeverity::kWarning) << "crash reporting is off";
  }
  jwbase::AddCrashAnnotation("ProductName", "Zarn");
  jwbase::AddCrashAnnotation("Product", "Zarn");
  jwbase::AddCrashAnnotation("Version", kProgramVersion);
  jwbase::AddCrashAnnotation("Vendor", "Ostrel Interactive");
  jwbase::SetEnvVar("TALK_CRASHREPORTER_DATA_DIRECTORY", folders.app_data);
  jwbase::SetEnvVar("TALK_CRASHREPORTER_RESTART_ARG_0", platform::ProgramFilePath().string());
  jwbase::SetEnvVar("TALK_CRASHREPORTER_RESTART_ARG_1", "--crash");
}

// "EN-US" when unset; the catalogue then answers in that language for the whole run.
void ChooseLanguage() {
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  std::string language = config.GetString("main.Language");
  if (language.empty()) {
    language = "EN-US";
    config.SetValue("main.Language", language);
  }
  // A configured language that has no code leaves the catalogue's current language as it is.
  if (const auto code = appdata::LanguageCode(language)) {
    appdata::SetCurrentLanguage(*code);
  }
}

// The firewall lets local programs through on Linux: the step only records its success.
void AuthorizeFirewall() {
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  if (!config.GetBool("main.authorized-winfirewall")) {
    config.SetValue("main.authorized-winfirewall", "1");
  }
}

void SetUpHttpCache() {
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  std::string folder = config.GetString("main.cache-folder");
  // A configured folder is used as it stands. Otherwise the cache goes below the user's data
  // folder, so "/home/u/data" gives "/home/u/data/Zarn/cache/"; this choice is not written back to
  // "main.cache-folder".
  if (folder.empty()) {
    std::string common_app_data;
    std::string user_app_data;
    std::string documents;
    jwbase::GetSystemFolders(common_app_data, user_app_data, documents);
    config.SetValue("main.user-path", user_app_data);
    const std::string cache = JoinPath(JoinPath(user_app_data, "Zarn"), "cache");
    std::error_code error;
    std::filesystem::create_directories(cache, error);
    // The directory itself is tested because create_directories also returns false when the folder
    // exists already. If it could not be made, the folder stays empty and is passed on that way.
    if (std::filesystem::is_directory(cache, error)) {
      folder = cache + "/";
    }
  }
  jwbase::SetupHttpKeeper(folder, HttpCacheSize(config), /*lazy=*/false);
}

void SetUpStoryTemplates(const StartupFolders& folders, const std::string& shipped) {
  const std::string from =
      shipped.empty() ? JoinPath(JoinPath(folders.program, "data"), "story") : shipped;
  kerv::InstallStoryTemplates(from, folders.StoryFolder());
  kerv::FBUserConfigInfo::Instance().SetDataPath(folders.StoryFolder());
}

// For the start-up benchmark: the moment the first window of the program is on screen.
class FirstWindowMark final : public QObject {
 public:
  using QObject::QObject;
  // Installed on the application, so it sees the events of other objects too. It always returns
  // false, which lets each event go on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* window = qobject_cast<QWindow*>(watched);
    // An expose event is also sent when a window stops being visible, hence the isExposed() test.
    if (event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
      jwbase::TraceEvent("window-mapped");
      QCoreApplication::instance()->removeEventFilter(this);
      // Deleted later, not at once, because this object's own method is still running. If no
      // window ever appears, its parent, the application object, deletes it.
      deleteLater();
    }
    return false;
  }
};

void MarkFirstWindow() {
  // The filter would be called for every event, so it is installed only when tracing is on.
  if (jwbase::EventTraceOn() && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installEventFilter(
        new FirstWindowMark(QCoreApplication::instance()));
  }
}

void StartPerformanceMonitor() {
  if (jwbase::PerformanceMonitor* monitor = jwbase::GetPerformanceMonitor()) {
    monitor->Start(10);
    monitor->SetParam("ver", kProgramVersion);
  }
}

}  // namespace

void SetUpProcessTables() {
  static std::once_flag once;
  // Should a registration throw, the flag stays unset and the next call runs all of them again.
  std::call_once(once, [] {
    skin::InitDefaultSkinFont();
    appdata::RegisterImageLists();
    RegisterChatObjectTypes();
    // "_aic" pictures, "ctrl_inset" controls and "table_ctrl" nested story tables.
    RegisterTableCtrlType();
  });
}

void AppMain(const AppMainParts& parts) {
  SetUpProcessTables();
  LimitQtWorkerThreads();
  MarkFirstWindow();
  // Taken after the process tables are set up, so their cost is not part of the measured start
  // time.
  const std::uint32_t start_tick = jwbase::TickCount();
  jwbase::StatToolWithTimeEx& stat_tool = jwbase::GetStatTool();
  stat_tool.SetParam("starttime", start_tick);

  const StartupFolders folders = PrepareStartupFolders();
  ProgramTempFolder temp_folder;
  if (!temp_folder.path().empty()) {
    // Goes with the folder at exit; the browser hosts started from here may show its pages.
    const std::filesystem::path notes = temp_folder.path() / "notes";
    SetNotePageFolder(notes);
    (void)::setenv(platform::kPageFolderVariable, notes.c_str(), 1);
  }
  const bool program_updated =
      CheckVersionRecord(folders.VersionRecord(), folders.OldVersionRecord(), jwbase::AppConfig());
  // A given but empty vector counts as a command line without options; only an absent one falls
  // back to the application's arguments.
  const StartupOptions options = ParseCommandLine(parts.arguments.value_or(CommandLineArguments()));
  OpenLog(folders, start_tick);
  // The folders were prepared before the log was open, so their count can only be reported here.
  if (folders.made_private > 0) {
    net::LogLine(net::LogSeverity::kInfo)
        << "made " << folders.made_private
        << " files and folders of the profile readable by this user alone";
  }
  // Has to precede InstallCrashReporting and ChooseLanguage, which read their settings from the
  // configuration.
  LoadStartupConfig(folders, options.background);
  LoadServiceSettings();

  // The glue gets its folder and is registered before the handler goes in, so it is ready for the
  // first crash.
  CrashGlue().set_report_folder(JoinPath(folders.app_data, "crashes"));
  jwbase::SetCrashReportGlue(&CrashGlue());
  InstallCrashReporting(folders);
  ChooseLanguage();
  QCoreApplication::setApplicationName("Zarn");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  Checkpoint(2);
  jwbase::AppConfig().SetValue("main.com-login", true);
  Checkpoint(3);

  OpenCommonDb(jwbase::AppConfig().GetString("run.config-dir"));
  GetUserAccountStore().CreateTable(JoinPath(folders.app_data, "data"));
  AuthorizeFirewall();
  Checkpoint(4);
  SetUpHttpCache();
  skin::InstallSkinSystem();  // before the first window binds itself
  ctrls::SetPromptDefaults(1, 0, 1, 72, 20, -1);
  // Only the result 1 means yes; any other way of ending the prompt counts as no.
  appdata::SetMenuCmdPrompt([](QWidget* parent, const std::string& question) {
    return ctrls::ShowPromptYesNo(parent, QString::fromStdString(question)) == 1;
  });
  Checkpoint(5);

  const std::unique_ptr<PendingUpdate> update =
      parts.make_update ? parts.make_update("Zarn", kProgramVersion, folders.app_data) : nullptr;
  // Leaving here skips the templates, the statistics and the Client, so a run that hands over to
  // the updater is not reported as a program start.
  if (update && update->ApplyPendingUpdate()) {
    temp_folder.Remove();  // this run's own folder; nothing else is saved or torn down
    return;                // the updater runs now, and the crash handler stays
  }

  RegisterTemplateModifiers();
  SetUpStoryTemplates(folders, parts.shipped_story_folder);
  (void)InstallFeedTemplates(parts.shipped_template_folder.empty()
                                 ? JoinPath(folders.program, "data")
                                 : parts.shipped_template_folder,
                             folders.app_data);
  (void)InstallLoadingAnimations(folders.app_data);
  Checkpoint(6);
  BeginStatistics(stat_tool, folders.StatFile(), options.background, parts.host_addresses);
  Checkpoint(7);
  MergeOldMainConfig(folders.OldConfigFile());
  Checkpoint(8);

  // The callback flushes the statistics file, so this is created after BeginStatistics has been
  // given that file. It lives until the last line of AppMain.
  auto health_moniter =
      std::make_unique<jwbase::HealthMoniter>([](int wait_ms) { jwbase::FlushStatFile(wait_ms); });
  StartPerformanceMonitor();
  ReportProgramStart(stat_tool);

  // make_client must be set and must return an object: unlike make_update, it has no default.
  std::unique_ptr<AppClient> client = parts.make_client();
  client->Run(program_updated, client->CanAutoLogin(), options.com_start, options.login_id);
  // Blocks until the Client quits the event loop; everything below is shutdown.
  QCoreApplication::exec();

  // The Client goes first, so that whatever its destruction still changes in the configuration or
  // the statistics comes before the quit report and the save.
  client.reset();
  ReportQuitStatistics(stat_tool);
  jwbase::AppConfig().Save();
  // Follows the save, which may itself hand work to the keyring, and waits at most two seconds.
  platform::FinishKeyringWork(kKeyringExitBudget);  // what the last saves gave the keyring
  // From here on a changed setting no longer reaches any listener.
  jwbase::AppConfig().changed.disconnect_all();
  temp_folder.Remove();
  // What this run wrote with the default modes (a configuration, the cache) leaves private too;
  // the folders kept it from others meanwhile.
  (void)MakePrivateTree(folders.app_data);
  (void)MakePrivateTree(folders.config);
  net::LogLine(net::LogSeverity::kInfo) << "Normal shutdown.";
  ProcessLogFile().Flush();
  // Removed this late so that a crash during the shutdown steps above is still handled.
  jwbase::RemoveCrashHandler();
  health_moniter.reset();
}

}  // namespace jwtalk
