#pragma once

// A temporary application-data folder and runtime folder (for the named mutexes), the log lines
// Qt's logging carries meanwhile, and small pictures for skin rows.

#include "support/temp_dir.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace palette_test {

// The built-in passphrase the stock-skin database is tested with.
inline constexpr char kTestKey[] = "test-key";

class SkinHome {
 public:
  SkinHome();
  ~SkinHome();

  [[nodiscard]] std::string app_data() const { return (home_ / "Zarn").string(); }
  [[nodiscard]] std::string VeinDbPath() const { return app_data() + "/veins/commonvein.db"; }

 private:
  testing_support::TempDir home_;
  testing_support::TempDir runtime_;
  std::optional<std::string> old_runtime_;
};

// Collects every line logged through Qt, by any thread, while it lives; one at a time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  [[nodiscard]] std::vector<std::string> lines() const;
  [[nodiscard]] bool Contains(const std::string& line) const;
};

// PNG bytes of a w × h picture filled with `color`.
[[nodiscard]] std::string PngBytes(int width, int height, const QColor& color);

// Holds a named mutex in a second process until destroyed.
class MutexHolderProcess {
 public:
  explicit MutexHolderProcess(const char* name);
  ~MutexHolderProcess();

 private:
  int pid_ = -1;
  int release_fd_ = -1;
};

}  // namespace palette_test
