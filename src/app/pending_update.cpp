/*
 * Puts the automatic updater behind the PendingUpdate interface, so that start-up can apply a
 * waiting update through that interface alone.
 */
#include "app/pending_update.h"

#include "app/app_client.h"
#include "update/auto_update.h"

namespace jwtalk {
namespace {

class AutoUpdatePending final : public PendingUpdate {
 public:
  AutoUpdatePending(const std::string& product, const std::string& version,
                    const std::string& folder)
      : update_(product, version, folder) {}

  [[nodiscard]] bool ApplyPendingUpdate() override { return update_.ApplyPendingUpdate(); }

 private:
  // Held by value, so the updater lives exactly as long as the object the factory returns to its
  // caller.
  update::AutoUpdate update_;
};

}  // namespace

std::unique_ptr<PendingUpdate> MakePendingUpdate(const std::string& product,
                                                 const std::string& version,
                                                 const std::string& folder) {
  return std::make_unique<AutoUpdatePending>(product, version, folder);
}

}  // namespace jwtalk
