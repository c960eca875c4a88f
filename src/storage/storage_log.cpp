#include "storage/storage_log.h"

#include <QLoggingCategory>

namespace jwtalk {
namespace {

Q_LOGGING_CATEGORY(kStorageLog, "zarn.storage")

}  // namespace

void LogStorageError(const std::string& line) {
  qCCritical(kStorageLog).noquote() << QString::fromStdString(line);
}

void LogStorageInfo(const std::string& line) {
  qCInfo(kStorageLog).noquote() << QString::fromStdString(line);
}

}  // namespace jwtalk
