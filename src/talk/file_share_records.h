#pragma once

#include "net/message_queue.h"
#include "talk/file_share_handle.h"

#include <cstdint>
#include <string>

namespace jwtalk {

struct PumpSignalGroup;

// The records by which the talk thread reports a transfer's events to the UI thread, posted to
// the pump as message 120 (MSG_FILE_SHARE_EVENT). Each holds copies only; the pump raises the
// record's signal where it drains its queue and then deletes it.
class FileShareRecord : public net::MessageData {
 public:
  explicit FileShareRecord(FileShareHandle session) : session(session) {}
  // UI thread: raises the record's signal of the group.
  virtual void Raise(PumpSignalGroup& signals) const = 0;

  FileShareHandle session;
};

// The session reached its offer state (1).
class fs_offer final : public FileShareRecord {
 public:
  explicit fs_offer(FileShareOffer offer)
      : FileShareRecord(offer.session), offer(std::move(offer)) {}
  void Raise(PumpSignalGroup& signals) const override;

  FileShareOffer offer;
};

// After every state change, after the change's fs_offer or fs_rename.
class fs_state final : public FileShareRecord {
 public:
  fs_state(FileShareHandle session, FileShareState state)
      : FileShareRecord(session), state(state) {}
  void Raise(PumpSignalGroup& signals) const override;

  FileShareState state;
};

// Bytes of all items done so far, once the item in transfer has a size.
class fs_progress final : public FileShareRecord {
 public:
  fs_progress(FileShareHandle session, uint64_t bytes) : FileShareRecord(session), bytes(bytes) {}
  void Raise(PumpSignalGroup& signals) const override;

  uint64_t bytes;
};

// The next item (or folder file) of a known name and a size other than 0 started.
class fs_nextfile final : public FileShareRecord {
 public:
  fs_nextfile(FileShareHandle session, std::string name, uint64_t size)
      : FileShareRecord(session), name(std::move(name)), size(size) {}
  void Raise(PumpSignalGroup& signals) const override;

  std::string name;
  uint64_t size;
};

// A one-item session completed: the name its item is stored under.
class fs_rename final : public FileShareRecord {
 public:
  fs_rename(FileShareHandle session, std::string name)
      : FileShareRecord(session), name(std::move(name)) {}
  void Raise(PumpSignalGroup& signals) const override;

  std::string name;
};

}  // namespace jwtalk
