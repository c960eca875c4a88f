#include "talk/file_share_client.h"

#include "net/logging.h"

namespace jwtalk {
namespace {

void LogNotAvailable(const char* operation) {
  net::LogLine(net::LogSeverity::kWarning) << "file share not available: " << operation;
}

}  // namespace

void UnavailableFileShareClient::Cancel(FileShareSession*) { LogNotAvailable("cancel"); }

void UnavailableFileShareClient::Accept(FileShareSession*, bool, const std::string&) {
  LogNotAvailable("accept");
}

void UnavailableFileShareClient::AcceptRenamed(FileShareSession*, const std::string&,
                                               const std::string&) {
  LogNotAvailable("accept renamed");
}

FileShareSession* UnavailableFileShareClient::Share(const FileKey&, const net::Jid&,
                                                    const std::string&, FileShareManifest*) {
  LogNotAvailable("share");
  return nullptr;
}

}  // namespace jwtalk
