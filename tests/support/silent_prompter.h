#pragma once

#include <atomic>
#include <string>
#include <thread>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace testing_support {

// The desktop's system prompter (the program that asks the user for a keyring's password) as a
// user who never answers: it owns the prompter's name on the bus at `address`, takes every
// question and gives no reply, so the keyring waits for good. Runs on a GLib thread of its own.
class SilentPrompter {
 public:
  explicit SilentPrompter(const std::string& address);
  ~SilentPrompter();
  SilentPrompter(const SilentPrompter&) = delete;
  SilentPrompter& operator=(const SilentPrompter&) = delete;

  [[nodiscard]] bool running() const { return running_; }
  // How many questions the keyring began to ask.
  [[nodiscard]] int questions() const { return questions_; }

  void NoteQuestion() { ++questions_; }

 private:
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
  bool running_ = false;
  std::atomic<int> questions_{0};
};

}  // namespace testing_support
