#include "storage_test_env.h"

#include "config/config_impl.h"

#include <QString>
#include <QtGlobal>

namespace jwtalk {
namespace {

std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  CapturedLines().push_back(text.toStdString());
}

}  // namespace

StorageTest::StorageTest() {
  CapturedLines().clear();
  qInstallMessageHandler(CaptureMessage);
  jwbase::AppConfig().SetValue("run.config-dir", ConfigDir());
  jwbase::AppConfig().SetValue("main.feed-path", std::string());
}

StorageTest::~StorageTest() { qInstallMessageHandler(nullptr); }

int StorageTest::CountLogLines(const std::string& text) const {
  int count = 0;
  for (const std::string& line : CapturedLines()) {
    if (line.find(text) != std::string::npos) {
      ++count;
    }
  }
  return count;
}

const std::vector<std::string>& StorageTest::LogLines() const { return CapturedLines(); }

}  // namespace jwtalk
