#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jwbase {

// Thin routines over the desktop's services. UI thread, except ResolveHostA (also the talk
// thread).

// Common application data, the user's application data and the documents folder (XDG).
bool GetSystemFolders(std::string& common_app_data, std::string& user_app_data,
                      std::string& documents);
// The user's pictures folder; empty when the desktop names none.
[[nodiscard]] std::string GetMyPicturesFolder();

// Start with the session: the autostart entry `value_name` runs this program with
// " /background" (the option that starts it without its main window).
[[nodiscard]] bool IsAutoStartSet(const std::string& value_name);
bool SetAutoStart(bool enable, const std::string& value_name);

[[nodiscard]] bool IsScreenSaverRunning();

// Sets a variable of this process's environment, inherited by processes started later;
// 0 on success, as the system answers.
int SetEnvVar(const std::string& name, const std::string& value);

// The save-file dialog with `proposed_name`; the chosen path, or empty when cancelled.
[[nodiscard]] std::string SaveFileDialog(const std::string& proposed_name);

// Closes (by a posted close) every dialog box of this thread: message boxes and file dialogs.
void CloseThreadDialogs();

// Notification sounds: the same sound is not started again within 3 seconds; names of two
// characters or fewer never play. A relative name is taken from the program's folder.
void PlaySoundFile(const std::string& name);
// The throttle: false for the last sound's name within 3 seconds of its start (or when the clock
// went back); otherwise remembers the name and `now_seconds` and answers true.
[[nodiscard]] bool ShouldPlaySound(const std::string& name, int64_t now_seconds);
[[nodiscard]] std::string SoundFilePath(const std::string& name);
void PlaySoundNow(const std::string& name);

// The IPv4 addresses (A records, in the answer's order, without 0.0.0.0) of `host`, appended to
// `addresses`; true when `addresses` then holds at least one entry. On a resolver error the list
// stays as it was.
bool ResolveHostA(const std::string& host, std::vector<std::string>& addresses);
// The same against the given name servers ("127.0.0.1:5353"), for tests and fixed set-ups.
bool ResolveHostAWith(const std::string& host, std::vector<std::string>& addresses,
                      const std::vector<std::string>& name_servers);

// The hardware addresses of the network adapters, each as the decimal of its first 8 bytes
// read as a little-endian signed number.
struct AdapterIdList {
  std::string text;                  // the entries joined with "|"
  std::vector<std::string> entries;  // one per adapter, in the system's order

  [[nodiscard]] bool Build();
  [[nodiscard]] static std::string HardwareAddressId(const uint8_t (&bytes)[8]);
};

// The crash handler lives in the application core; it plugs these entry points in at start-up.
class CrashReportGlue {
 public:
  virtual ~CrashReportGlue() = default;
  // Each answers 0 on success.
  virtual int SetExceptionHandler(const std::string& app_folder,
                                  const std::string& dump_folder) = 0;
  virtual int AnnotateCrashReport(const std::string& key, const std::string& value) = 0;
  virtual void UnsetExceptionHandler() = 0;
};
void SetCrashReportGlue(CrashReportGlue* glue);  // not owned; null unplugs

[[nodiscard]] bool InstallCrashHandler(const std::string& dump_folder);
bool AddCrashAnnotation(const std::string& key, const std::string& value);
bool RemoveCrashHandler();

}  // namespace jwbase
