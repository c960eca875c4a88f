/*
 * Runs the Client's timers as time callbacks of one QObject, told apart by id. The scheduler does
 * not own that object, which must outlive it for as long as its methods are called.
 */
#include "app/client_seams.h"
#include "ui/time_callback.h"

namespace jwtalk {
namespace {

class TimeCallbackScheduler : public ClientScheduler {
 public:
  explicit TimeCallbackScheduler(QObject* owner) : owner_(owner) {}
  void Set(int id, int delay_ms, std::function<void()> callback) override {
    ui::SetTimeCallback(owner_, delay_ms, std::move(callback), id);
  }
  void Kill(int id) override { ui::KillTimeCallback(owner_, id); }
  void KillAll() override { ui::KillAllTimeCallbacks(owner_); }

 private:
  QObject* owner_;
};

}  // namespace

std::unique_ptr<ClientScheduler> MakeTimeCallbackScheduler(QObject* owner) {
  return std::make_unique<TimeCallbackScheduler>(owner);
}

}  // namespace jwtalk
