#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {

// A fixture whose configuration folder ("run.config-dir") is a fresh temporary folder, with no
// feed folder set, and which keeps the storage log lines written during the test.
class StorageTest : public ::testing::Test {
 protected:
  StorageTest();
  ~StorageTest() override;

  [[nodiscard]] std::string ConfigDir() const { return dir_.path().string(); }
  [[nodiscard]] std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The log lines written so far that contain `text`.
  [[nodiscard]] int CountLogLines(const std::string& text) const;
  [[nodiscard]] const std::vector<std::string>& LogLines() const;

  testing_support::TempDir dir_;
};

}  // namespace jwtalk
