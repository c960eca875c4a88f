#include "platform/keyring_thread.h"

#include "net/logging.h"
#include "platform/keyring.h"
#include "platform/keyring_file.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

const SecretSchema* ZarnSchema() {
  static const SecretSchema schema = {"org.zarn.Secret",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct SecretPasswordFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using SecretPassword = std::unique_ptr<gchar, SecretPasswordFree>;

struct GSourceFree {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using Source = std::unique_ptr<GSource, GSourceFree>;

// One call to the Secret Service. Its callback may come after the thread stopped waiting for
// it, or never (a keyring daemon that ended in the middle of a question), so the thread keeps
// the record until the callback has run.
struct ServiceCall {
  KeyringJob::Kind kind = KeyringJob::Kind::kLookup;
  bool done = false;      // the callback has run
  bool answered = false;  // false: refused or failed; the file takes over
  SecretPassword found;   // kLookup: the secret, when the service holds one
  std::string refusal;    // why it did not answer, for the log
};

void OnFinished(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  auto& call = *static_cast<ServiceCall*>(data);
  GError* raw_error = nullptr;
  bool ok = true;
  switch (call.kind) {
    case KeyringJob::Kind::kStore:
      ok = secret_password_store_finish(result, &raw_error);
      break;
    case KeyringJob::Kind::kLookup:
      call.found.reset(secret_password_lookup_finish(result, &raw_error));
      break;
    case KeyringJob::Kind::kRemove:
      (void)secret_password_clear_finish(result, &raw_error);
      break;
  }
  const GErrorPtr error(raw_error);
  call.done = true;
  call.answered = ok && !error;
  if (error) {
    call.refusal = std::string("it refused: ") + error->message;
  } else if (!ok) {
    call.refusal = "its question was dismissed";
  }
}

gboolean MarkExpired(gpointer expired) {
  *static_cast<bool*>(expired) = true;
  return G_SOURCE_REMOVE;
}

class KeyringThread {
 public:
  static KeyringThread& Instance() {
    static KeyringThread thread;
    return thread;
  }

  ~KeyringThread() {
    {
      std::lock_guard lock(mutex_);
      quiet_ = true;  // the receivers of the answers are gone at exit
    }
    Finish(kSecretServiceDeadline);
    g_main_context_unref(context_);
  }

  void Queue(KeyringJob job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!running_) {
      if (thread_.joinable()) {
        thread_.join();  // ended: it found no work after its last job
      }
      running_ = true;
      thread_ = std::thread([this] { Run(); });
    }
  }

  void Finish(std::chrono::milliseconds budget) {
    std::unique_lock lock(mutex_);
    if (!idle_.wait_for(lock, budget, [this] { return !running_; })) {
      GiveUpLocked("the program ends");
      idle_.wait(lock, [this] { return !running_; });
    }
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  KeyringThread() : context_(g_main_context_new()) {}

  // The thread's body: the jobs in order, until none is left.
  void Run() {
    g_main_context_push_thread_default(context_);
    for (;;) {
      KeyringJob job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) {
          running_ = false;
          idle_.notify_all();
          break;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      RunJob(job);
    }
    g_main_context_pop_thread_default(context_);
  }

  void RunJob(KeyringJob& job) {
    bool asked = false;
    ServiceCall* call = nullptr;
    if (job.ask_secret_service && !GivenUp()) {
      asked = true;
      call = AskSecretService(job);
      if (!call->answered) {
        std::lock_guard lock(mutex_);
        GiveUpLocked(call->done ? call->refusal
                                : "it did not answer in time (a question nobody answered?)");
      }
    }
    const bool answered = call != nullptr && call->done && call->answered;
    bool ok = true;
    std::optional<std::string> secret;
    switch (job.kind) {
      case KeyringJob::Kind::kStore:
        if (answered) {
          (void)DropFromFile(job);  // the keyring has it; a failed clean-up changes nothing
        } else {
          ok = StoreInFile(job);
        }
        break;
      case KeyringJob::Kind::kLookup:
        secret = answered && call->found ? std::optional<std::string>(call->found.get())
                                         : LookUpInFile(job);
        break;
      case KeyringJob::Kind::kRemove:
        ok = DropFromFile(job) && (!asked || answered);
        break;
    }
    std::lock_guard lock(mutex_);
    if (!quiet_ && job.answer) {
      job.answer(ok, std::move(secret));
    }
  }

  // Starts one asynchronous call and runs this thread's context until its callback has run, the
  // deadline has passed or the keyring was given up. A call that is not done then is left to
  // itself: cancelling it makes the keyring dismiss its question, which some keyring daemons
  // do not survive.
  ServiceCall* AskSecretService(const KeyringJob& job) {
    std::erase_if(calls_, [](const std::unique_ptr<ServiceCall>& call) { return call->done; });
    calls_.push_back(std::make_unique<ServiceCall>());
    ServiceCall* call = calls_.back().get();
    call->kind = job.kind;
    bool expired = false;
    const Source deadline(g_timeout_source_new(
        static_cast<guint>(std::chrono::milliseconds(kSecretServiceDeadline).count())));
    g_source_set_callback(deadline.get(), MarkExpired, &expired, nullptr);
    g_source_attach(deadline.get(), context_);
    const char* app = job.application.c_str();
    const char* name = job.name.c_str();
    switch (job.kind) {
      case KeyringJob::Kind::kStore: {
        const std::string label = "Zarn: " + job.name;
        secret_password_store(ZarnSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                              job.secret.c_str(), nullptr, OnFinished, call, "application", app,
                              "name", name, nullptr);
        break;
      }
      case KeyringJob::Kind::kLookup:
        secret_password_lookup(ZarnSchema(), nullptr, OnFinished, call, "application", app, "name",
                               name, nullptr);
        break;
      case KeyringJob::Kind::kRemove:
        secret_password_clear(ZarnSchema(), nullptr, OnFinished, call, "application", app, "name",
                              name, nullptr);
        break;
    }
    while (!call->done && !expired && !GivenUp()) {
      g_main_context_iteration(context_, TRUE);
    }
    return call;
  }

  bool GivenUp() {
    std::lock_guard lock(mutex_);
    return given_up_;
  }

  // From now on this process keeps its secrets in the fallback files only: a keyring that
  // asked once and got no answer is not asked again. Said once in the log.
  void GiveUpLocked(const std::string& why) {
    if (given_up_) {
      return;
    }
    given_up_ = true;
    g_main_context_wakeup(context_);  // a call waited for now is left
    net::LogLine(net::LogSeverity::kWarning)
        << "keyring: the desktop keyring is not asked any more, " << why
        << "; secrets go to files only the user may read";
  }

  static bool StoreInFile(const KeyringJob& job) {
    auto secrets = ReadKeyringFile(job.fallback_file);
    secrets[job.name] = job.secret;
    return WriteKeyringFile(job.fallback_file, secrets);
  }

  // A copy left in the file from a time without keyring would keep an old secret on disk.
  static bool DropFromFile(const KeyringJob& job) {
    auto secrets = ReadKeyringFile(job.fallback_file);
    return secrets.erase(job.name) == 0 || WriteKeyringFile(job.fallback_file, secrets);
  }

  static std::optional<std::string> LookUpInFile(const KeyringJob& job) {
    const auto secrets = ReadKeyringFile(job.fallback_file);
    const auto it = secrets.find(job.name);
    return it == secrets.end() ? std::nullopt : std::optional<std::string>(it->second);
  }

  GMainContext* const context_;  // this thread's own: the service's callbacks run here only
  std::mutex mutex_;
  std::condition_variable idle_;  // raised when the thread has found no more work
  std::deque<KeyringJob> jobs_;   // guarded by mutex_
  bool running_ = false;          // guarded by mutex_: the thread is at work
  bool given_up_ = false;         // guarded by mutex_
  bool quiet_ = false;            // guarded by mutex_: answers are dropped
  // The calls whose callback has not run; keyring thread only (one thread runs at a time).
  std::vector<std::unique_ptr<ServiceCall>> calls_;
  std::thread thread_;  // guarded by mutex_; joined by Queue once ended, or by Finish
};

}  // namespace

void QueueKeyringJob(KeyringJob job) { KeyringThread::Instance().Queue(std::move(job)); }

void FinishKeyringWork(std::chrono::milliseconds budget) {
  KeyringThread::Instance().Finish(budget);
}

}  // namespace platform
