#include "app/termination_signal.h"

#include <QCoreApplication>

#include <unistd.h>

#include <csignal>

namespace jwtalk {
namespace {

// The handler may only write to a pipe; the UI thread reads the other end.
int g_pipe[2] = {-1, -1};

// A termination request and Ctrl+C in the terminal the program runs in end it the same way.
constexpr int kSignals[] = {SIGTERM, SIGINT};

void OnTerminate(int /*signal*/) {
  const char byte = 1;
  (void)!::write(g_pipe[1], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> save) : save_(std::move(save)) {
  if (::pipe(g_pipe) != 0) {
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnSignal(); });
  for (const int signal : kSignals) {
    std::signal(signal, OnTerminate);
  }
}

TerminationSignal::~TerminationSignal() {
  if (notifier_ == nullptr) {
    return;
  }
  for (const int signal : kSignals) {
    std::signal(signal, SIG_DFL);
  }
  notifier_.reset();
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignal::OnSignal() {
  char byte;
  (void)!::read(g_pipe[0], &byte, 1);
  if (save_) {
    save_();
  }
  QCoreApplication::exit(0);
}

}  // namespace jwtalk
