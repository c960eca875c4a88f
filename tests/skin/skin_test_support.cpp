#include "skin_test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace skin_test {

namespace {

std::unique_ptr<QApplication> app;

// Fonts and the framework colours need an application; it goes before main returns, while
// Qt's own statics still exist.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "skin_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app.reset(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

}  // namespace

void MemoryLoader::Load(const std::string& info) {
  std::istringstream in(info);
  ASSERT_TRUE(LoadFromStream(in)) << info;
}

void MemoryLoader::Reload(const std::string& info) {
  Load(info);
  MarkAllStale();
}

bool MemoryLoader::Read(const std::string& name, std::string& out) {
  ++reads;
  auto it = files.find(name);
  if (it == files.end()) {
    return false;
  }
  out += it->second;
  return true;
}

std::string PngBytes(int width, int height, unsigned argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(argb);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace skin_test
