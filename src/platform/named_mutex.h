#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A name claimed by one holder at a time across every process of the user: an exclusive
// flock on a file of that name in the user's runtime folder. Holding the open file is the claim
// and closing it releases the claim, so a holder that dies releases it too. There is no lock or
// unlock: creating claims, destroying releases. Used by one thread at a time.
class NamedMutex {
 public:
  // With `create` set, claims at once, waiting up to `timeout_ms` as CreateWait does.
  explicit NamedMutex(std::string name, bool create = false, int64_t timeout_ms = 0);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // One attempt: true when the name was free and is now held by this object. A lock file that
  // cannot be opened or locked is a failure (logged with its path and error): a claim that holds
  // nothing would let two processes write one account's files.
  [[nodiscard]] bool Create();

  // Attempts until the name is free or `timeout_ms` is used up (-1: no limit), sleeping the
  // retry interval after every further attempt. Blocks the calling thread meanwhile.
  [[nodiscard]] bool CreateWait(int64_t timeout_ms);

 private:
  void CloseHandle();

  int handle_ = -1;  // the lock file of the last attempt, held or not
  std::string name_;
  int interval_ = 20;  // milliseconds between attempts of CreateWait
};

}  // namespace platform
