#pragma once

#include "talk/file_share_client.h"
#include "talk/pump_data.h"

#include <string>

namespace jwtalk {

// A control record of one transfer (request 46), run on the talk thread against the
// file-share client. A record for a session that has ended, or that this client never had,
// does nothing.
class FileShareData : public PumpData {
 public:
  explicit FileShareData(FileShareHandle session) : session_(session) {}
  virtual void Run(FileShareClient* client) = 0;
  [[nodiscard]] FileShareHandle session() const { return session_; }

 protected:
  FileShareHandle session_;
};

class CancelData final : public FileShareData {
 public:
  using FileShareData::FileShareData;
  void Run(FileShareClient* client) override { client->Cancel(session_); }
};

class AcceptData final : public FileShareData {
 public:
  AcceptData(FileShareHandle session, bool accept, std::string folder)
      : FileShareData(session), accept_(accept), folder_(std::move(folder)) {}
  void Run(FileShareClient* client) override { client->Accept(session_, accept_, folder_); }

 private:
  bool accept_;
  std::string folder_;
};

class ModityData final : public FileShareData {
 public:
  ModityData(FileShareHandle session, std::string name, std::string folder)
      : FileShareData(session), name_(std::move(name)), folder_(std::move(folder)) {}
  void Run(FileShareClient* client) override { client->AcceptRenamed(session_, name_, folder_); }

 private:
  std::string name_;
  std::string folder_;
};

// Starts an outgoing transfer of the manifest's items, which lie in `folder`. The record owns
// its copy of the manifest; the UI learns the new session from its fs_offer.
class ShareData final : public FileShareData {
 public:
  ShareData(std::string key, net::Jid peer, std::string folder, FileShareManifest manifest)
      : FileShareData(FileShareHandle{}),
        key_(std::move(key)),
        peer_(std::move(peer)),
        folder_(std::move(folder)),
        manifest_(std::move(manifest)) {}
  void Run(FileShareClient* client) override {
    session_ = client->Share(key_, peer_, folder_, manifest_);
  }

 private:
  std::string key_;
  net::Jid peer_;
  std::string folder_;
  FileShareManifest manifest_;
};

}  // namespace jwtalk
