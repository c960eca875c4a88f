/*
 * Gives the skin tests a loader whose files come from a map in memory, PNG bytes made on the spot,
 * and a Qt application environment registered during static initialisation.
 */
#include "skin_test_support.h"

#include "support/qt_application.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <sstream>

namespace skin_test {

namespace {

// Fonts and the framework colours need an application.
[[maybe_unused]] const bool qt_application =
    testing_support::AddQtApplicationEnvironment("skin_tests");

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
  // Counts failed lookups too, so a test can see repeated attempts.
  ++reads;
  auto it = files.find(name);
  if (it == files.end()) {
    return false;
  }
  // Appends and does not replace, so the caller has to pass an empty string.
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
