#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace jwbase {

// Runs `(object->*member)(record, args...)` on a worker (a task for ThreadPool::Post) with a
// fresh record R, then hands the member's result and a copy of the record to `completion` on
// the GUI thread, never on the worker. The task keeps the object alive and holds copies of the
// arguments until it has run; without a running application the completion is dropped.
template <class R, class T, class... Params, class... Args>
[[nodiscard]] std::function<void()> CreateAsyncPtrCallback(
    std::function<void(int32_t, R)> completion, std::shared_ptr<T> object,
    int32_t (T::*member)(R&, Params...), Args&&... args) {
  return [completion = std::move(completion), object = std::move(object), member,
          arguments = std::make_tuple(std::forward<Args>(args)...)]() {
    R record{};
    const int32_t result = std::apply(
        [&](const auto&... values) { return ((*object).*member)(record, values...); }, arguments);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !completion) {
      return;
    }
    QMetaObject::invokeMethod(
        app, [completion, result, record = std::move(record)] { completion(result, record); },
        Qt::QueuedConnection);
  };
}

}  // namespace jwbase
