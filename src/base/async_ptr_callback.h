#pragma once

#include "base/application_mailbox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace jwbase {

// Runs `(object->*member)(record, args...)` on a worker (a task for ThreadPool::Post) with a
// fresh record R, then hands the member's result and a copy of the record to `completion` on
// the GUI thread, never on the worker. Made on the GUI thread. The task keeps the object alive
// and holds copies of the arguments until it has run; without a running application the
// completion is dropped.
template <class R, class T, class... Params, class... Args>
[[nodiscard]] std::function<void()> CreateAsyncPtrCallback(
    std::function<void(int32_t, R)> completion, std::shared_ptr<T> object,
    int32_t (T::*member)(R&, Params...), Args&&... args) {
  PrepareApplicationMailbox();
  return [completion = std::move(completion), object = std::move(object), member,
          arguments = std::make_tuple(std::forward<Args>(args)...)]() {
    R record{};
    const int32_t result = std::apply(
        [&](const auto&... values) { return ((*object).*member)(record, values...); }, arguments);
    if (!completion) {
      return;
    }
    PostToApplication(
        [completion, result, record = std::move(record)] { completion(result, record); });
  };
}

}  // namespace jwbase
