#pragma once

#include <functional>
#include <memory>

namespace jwtalk {

class DBUpdater;

// The start-up step after a program update: when the accounts' databases are old, upgrades
// them on a worker thread behind a progress window and calls `continue_startup` about a second
// after the last account; otherwise calls it at once. The answer is the updater, which the
// caller keeps for the rest of the process (its callbacks die with it). UI thread.
[[nodiscard]] std::unique_ptr<DBUpdater> UpgradeDatabasesThen(
    std::function<void()> continue_startup);

}  // namespace jwtalk
