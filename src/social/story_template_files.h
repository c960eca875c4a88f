#pragma once

// The story template files that ship with the program, and their copies in the user's data
// folder that the story kinds expand. A shipped file begins with the mark
// "{{!story-template-version N}}" (a template comment: it expands to nothing); a copy with a
// lower number, or without the mark, was put there by an older version and is replaced.

#include <string>
#include <string_view>

namespace kerv {

// N of the text's leading mark; 0 when it has none.
[[nodiscard]] int StoryTemplateVersion(std::string_view text);

// Copies every "*.xml" file of `from` into `to` (created when missing) that `to` lacks or holds
// in an older version; a copy of the same or a newer version is kept. A replaced copy is written
// beside it first and renamed over it, so a failed write leaves the old one. Answers the number
// of files written.
int InstallStoryTemplates(const std::string& from, const std::string& to);

}  // namespace kerv
