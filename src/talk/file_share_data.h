#pragma once

#include "talk/file_share_client.h"
#include "talk/pump_data.h"

#include <string>

namespace jwtalk {

// A control record of one transfer (request 46), run on the talk thread against the
// file-share client.
class FileShareData : public PumpData {
 public:
  explicit FileShareData(FileShareSession* session) : session_(session) {}
  virtual void Run(FileShareClient* client) = 0;
  [[nodiscard]] FileShareSession* session() const { return session_; }

 protected:
  FileShareSession* session_;
};

class CancelData final : public FileShareData {
 public:
  using FileShareData::FileShareData;
  void Run(FileShareClient* client) override { client->Cancel(session_); }
};

class AcceptData final : public FileShareData {
 public:
  AcceptData(FileShareSession* session, bool accept, std::string folder)
      : FileShareData(session), accept_(accept), folder_(std::move(folder)) {}
  void Run(FileShareClient* client) override { client->Accept(session_, accept_, folder_); }

 private:
  bool accept_;
  std::string folder_;
};

class ModityData final : public FileShareData {
 public:
  ModityData(FileShareSession* session, std::string name, std::string folder)
      : FileShareData(session), name_(std::move(name)), folder_(std::move(folder)) {}
  void Run(FileShareClient* client) override { client->AcceptRenamed(session_, name_, folder_); }

 private:
  std::string name_;
  std::string folder_;
};

// Starts an outgoing transfer; the session it made is kept in the record.
class ShareData final : public FileShareData {
 public:
  ShareData(FileKey key, net::Jid peer, std::string folder, FileShareManifest* manifest)
      : FileShareData(nullptr),
        key_(std::move(key)),
        peer_(std::move(peer)),
        folder_(std::move(folder)),
        manifest_(manifest) {}
  void Run(FileShareClient* client) override {
    session_ = client->Share(key_, peer_, folder_, manifest_);
  }

 private:
  FileKey key_;
  net::Jid peer_;
  std::string folder_;
  FileShareManifest* manifest_;
};

}  // namespace jwtalk
