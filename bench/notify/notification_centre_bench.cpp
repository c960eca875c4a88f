// The notification centre with a reply of many notifications: the reply is read, its rows made
// and laid out and the window opened in one pass whatever the reply's length, a reply of 500
// within 100 ms; the escapes of a long title are decoded in one pass.

#include "ctrls/qt_bench_app.h"
#include "notify/notification_wnd.h"
#include "social/notification_query.h"
#include "social/unicode_escapes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A reply of `count` notifications, ten to a day, each title with an escape in it.
std::string Reply(int count) {
  std::string rows;
  const int64_t newest = 1355450400;  // a Friday morning in December 2012
  for (int i = 0; i < count; ++i) {
    const int64_t updated = newest - static_cast<int64_t>(i) * 8640;
    const std::string object = "7_" + std::to_string(i + 1);
    rows += (rows.empty() ? "" : ",");
    rows += R"({"sender_id":7,"object_id":")" + object +
            R"(","object_type":"stream","created_time":)" + std::to_string(updated) +
            R"(,"updated_time":)" + std::to_string(updated) +
            R"(,"title_text":"Ann Lee commented on your story \u00e9 )" + std::to_string(i) +
            R"(","href":"https://www.social.example/7/posts/)" + std::to_string(i + 1) +
            R"(","icon_url":""})";
  }
  return R"({"data":[{"name":"actors","fql_result_set":[{"uid":7,"pic_square":""}]},)"
         R"({"name":"notification","fql_result_set":[)" +
         rows + "]}]}";
}

void BM_CentreOpensWithAReply(benchmark::State& state) {
  bench_support::App("notification_centre_bench");
  const std::string reply = Reply(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    jwtalk::NotificationWnd::ResetFirstRunForTesting();
    jwtalk::ResetLastNotificationTime();
    jwtalk::NotificationWnd centre;
    centre.OnQueryResult(200, reply);
    benchmark::DoNotOptimize(centre.list().GetCount());
    state.PauseTiming();
    centre.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CentreOpensWithAReply)
    ->Arg(50)
    ->Arg(500)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_DecodeUnicodeEscapes(benchmark::State& state) {
  std::string title;
  while (title.size() < static_cast<size_t>(state.range(0))) {
    title += "Ann \\u00e9\\ud83d\\ude00 \\u0001x ";
  }
  std::string decoded;
  for (auto _ : state) {
    decoded.clear();
    jwtalk::DecodeUnicodeEscapes(title, decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * title.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DecodeUnicodeEscapes)
    ->Range(1 << 12, 1 << 18)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
