/*
 * Brings the user's template files up to date with the shipped ones. InstallStoryTemplates walks
 * the source folder, compares the version numbers that StoryTemplateVersion reads from both
 * copies, and hands newer text to WriteReplacing. Files are handled one by one, so one that fails
 * is skipped and the rest still go in.
 */
#include "social/story_template_files.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kerv {
namespace {

constexpr std::string_view kVersionMark = "{{!story-template-version ";

// The whole file into `text`; false when it cannot be read.
bool ReadWhole(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes`, not on `in`, so it still reads as a success with empty
  // text.
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

bool WriteReplacing(const std::filesystem::path& target, const std::string& text) {
  // The temporary file lies in the target's own folder, so the rename does not have to cross file
  // systems.
  std::filesystem::path temp = target;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushed first, so that a full disk shows in the stream state before the rename.
    out.flush();
    if (!out) {
      std::error_code error;
      std::filesystem::remove(temp, error);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temp, target, error);
  if (error) {
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

}  // namespace

int StoryTemplateVersion(std::string_view text) {
  if (!text.starts_with(kVersionMark)) {
    return 0;
  }
  text.remove_prefix(kVersionMark.size());
  int version = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), version);
  // "}}" must follow the digits directly: "12}}" gives 12, "12 }}" gives 0.
  if (ec != std::errc() || std::string_view(end, text.data() + text.size()).substr(0, 2) != "}}") {
    return 0;
  }
  return version;
}

int InstallStoryTemplates(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::directory_iterator it(from, error);
  if (error) {
    return 0;
  }
  std::filesystem::create_directories(to, error);
  int written = 0;
  for (const auto& entry : it) {
    const std::filesystem::path& source = entry.path();
    std::string shipped;
    if (source.extension() != ".xml" || !entry.is_regular_file(error) ||
        !ReadWhole(source, shipped)) {
      continue;
    }
    const std::filesystem::path target = std::filesystem::path(to) / source.filename();
    std::string installed;
    // Two unmarked files both count as 0, so the installed one stays.
    if (std::filesystem::exists(target, error) &&
        (!ReadWhole(target, installed) ||
         StoryTemplateVersion(installed) >= StoryTemplateVersion(shipped))) {
      continue;  // current, or newer, or unreadable: left as it is
    }
    if (WriteReplacing(target, shipped)) {
      ++written;
    }
  }
  return written;
}

}  // namespace kerv
