/*
 * Turns store, lookup and remove requests into jobs for the keyring thread and brings the answers
 * back through post_. The three public methods differ in the job's kind and in which part of the
 * answer they pass on; Queue adds the shared settings and counts the job in in_flight_ until its
 * answer runs.
 */
#include "platform/keyring.h"

#include "platform/keyring_thread.h"

#include <utility>

namespace platform {

Keyring::Keyring(std::string application, std::filesystem::path fallback_file, Backend backend,
                 Post post)
    : application_(std::move(application)),
      fallback_file_(std::move(fallback_file)),
      backend_(backend),
      post_(std::move(post)) {}

Keyring::~Keyring() = default;

void Keyring::Queue(KeyringJob&& job, std::function<void(bool, std::optional<std::string>)> done) {
  // The settings are copied into the job, so it needs nothing from this object later.
  job.application = application_;
  job.fallback_file = fallback_file_;
  job.ask_secret_service = backend_ == Backend::kSecretServiceOrFile;
  ++*in_flight_;
  // Holds the count weakly, so a pending answer does not keep it alive and a failed lock shows the
  // owner has gone.
  job.answer = [post = post_, in_flight = std::weak_ptr<int>(in_flight_), done = std::move(done)](
                   bool ok, std::optional<std::string> found) {
    post([in_flight, done, ok, found = std::move(found)] {
      const std::shared_ptr<int> owner = in_flight.lock();
      if (!owner) {
        return;  // the Keyring is gone, and with it whoever waited for this answer
      }
      // Lowered before the callback, which thus sees its own job as finished.
      --*owner;
      if (done) {
        done(ok, found);
      }
    });
  };
  QueueKeyringJob(std::move(job));
}

void Keyring::Store(const std::string& name, const std::string& secret,
                    std::function<void(bool kept)> done) {
  Queue({.kind = KeyringJob::Kind::kStore, .name = name, .secret = secret},
        [done = std::move(done)](bool ok, const std::optional<std::string>&) {
          if (done) done(ok);
        });
}

void Keyring::Lookup(const std::string& name,
                     std::function<void(std::optional<std::string>)> done) {
  Queue({.kind = KeyringJob::Kind::kLookup, .name = name},
        [done = std::move(done)](bool, std::optional<std::string> found) {
          if (done) done(std::move(found));
        });
}

void Keyring::Remove(const std::string& name, std::function<void(bool removed)> done) {
  Queue({.kind = KeyringJob::Kind::kRemove, .name = name},
        [done = std::move(done)](bool ok, const std::optional<std::string>&) {
          if (done) done(ok);
        });
}

}  // namespace platform
