/*
 * Gives the palette tests a private home and runtime directory, a record of Qt's log lines, PNG
 * data, and a second process that holds a named mutex. Apart from the PNG helper, each is an
 * object whose constructor makes the change and whose destructor ends it, so the effect lasts for
 * one scope. The log capture keeps its state in globals, because a Qt message handler is a plain
 * function without an object.
 */
#include "palette_test_support.h"

#include "platform/named_mutex.h"

#include <QBuffer>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace palette_test {
namespace {

// Workers log too.
std::mutex captured_mutex;
// Null while no capture is in force; read and replaced under the mutex.
std::vector<std::string>* captured = nullptr;
QtMessageHandler previous_handler = nullptr;

void Capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  {
    const std::lock_guard lock(captured_mutex);
    if (captured != nullptr) {
      captured->push_back(message.toStdString());
    }
  }
  // The lock is already released here, so an earlier handler that logs in turn cannot deadlock.
  // Debug messages rank below QtWarningMsg and are not passed on.
  if (previous_handler != nullptr && type >= QtWarningMsg) {
    previous_handler(type, context, message);
  }
}

}  // namespace

SkinHome::SkinHome() {
  std::filesystem::create_directories(home_ / "Zarn");
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
    // The value is copied before setenv runs, since setenv may invalidate the pointer from getenv.
    old_runtime_ = old;
  }
  setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
}

SkinHome::~SkinHome() {
  if (old_runtime_) {
    setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

LogCapture::LogCapture() {
  EXPECT_EQ(captured, nullptr) << "one LogCapture at a time";
  const std::lock_guard lock(captured_mutex);
  captured = new std::vector<std::string>;
  previous_handler = qInstallMessageHandler(&Capture);
}

LogCapture::~LogCapture() {
  // The old handler returns before the list is deleted; a thread still inside Capture then finds
  // null under the lock.
  qInstallMessageHandler(previous_handler);
  const std::lock_guard lock(captured_mutex);
  delete captured;
  captured = nullptr;
}

std::vector<std::string> LogCapture::lines() const {
  const std::lock_guard lock(captured_mutex);
  return *captured;
}

bool LogCapture::Contains(const std::string& line) const {
  for (const std::string& logged : lines()) {
    if (logged == line) {
      return true;
    }
  }
  return false;
}

std::string PngBytes(int width, int height, const QColor& color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

MutexHolderProcess::MutexHolderProcess(const char* name) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) {
    ADD_FAILURE() << "no pipes";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    // If the child kept its own copy of this write end, its read below would never see the end of
    // the pipe.
    close(release[1]);
    platform::NamedMutex mutex(name);
    const char claimed = mutex.Create() ? '1' : '0';
    (void)!write(ready[1], &claimed, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);  // until the parent closes its end
    // Leaves without running the parent's exit handlers or static destructors in the forked copy.
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_fd_ = release[1];
  char claimed = '0';
  // Blocks until the child has tried to claim the mutex, so the constructor does not return before
  // that.
  EXPECT_EQ(read(ready[0], &claimed, 1), 1);
  EXPECT_EQ(claimed, '1') << "the second process could not claim " << name;
  close(ready[0]);
}

MutexHolderProcess::~MutexHolderProcess() {
  if (release_fd_ >= 0) {
    // Closing the pipe is what lets the child exit, so it must come before waitpid or the wait
    // would never end.
    close(release_fd_);
  }
  if (pid_ > 0) {
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace palette_test
