// app_crash_child REPORT_FOLDER THREAD_KIND: installs the crash handler, then overflows the
// stack of a thread of THREAD_KIND ("net-thread" or "thread-pool"). It ends by that crash; an
// exit status of its own means something else went wrong.
// app_crash_child REPORT_FOLDER log-then-exit|log-then-crash LOG: installs the handler, opens LOG
// as start-up opens the process's log, logs a line and ends at once: by exit(0), which runs a
// handler that logs one more, or by a SIGSEGV.

#include "app/crash_handler.h"
#include "app/log_file.h"
#include "base/thread_pool.h"
#include "net/logging.h"
#include "net/thread.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Deep enough to overflow any thread's stack; the bound only keeps the compiler from seeing
// an endless recursion.
[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth > 1000000000) {
    return 0;
  }
  return Recurse(depth + 1) + frame[0];
}

void Overflow() { std::exit(Recurse(0) == 0 ? 3 : 4); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) {
    if (jwtalk::SetExceptionHandler(argv[1], nullptr) != jwtalk::kCrashOk ||
        !jwtalk::ProcessLogFile().Open(argv[3], {})) {
      return 5;
    }
    net::LogLine(net::LogSeverity::kInfo) << "last words";
    if (std::string(argv[2]) == "log-then-crash") {
      raise(SIGSEGV);
    }
    std::atexit([] { net::LogLine(net::LogSeverity::kInfo) << "at exit"; });
    std::exit(0);
  }
  if (argc != 3) {
    return 2;
  }
  alarm(30);  // a child that does not crash must not keep its test waiting
  if (jwtalk::SetExceptionHandler(argv[1], nullptr) != jwtalk::kCrashOk) {
    return 5;
  }
  const std::string kind = argv[2];
  if (kind == "net-thread") {
    net::Thread thread;
    thread.Start();
    thread.Invoke([] { Overflow(); });
  } else if (kind == "thread-pool") {
    jwbase::ThreadPool pool;
    pool.Start(1);
    pool.Post([] { Overflow(); });
    for (;;) {
      pause();
    }
  }
  return 6;
}
