#pragma once

#include <cstddef>
#include <string>

namespace jwtalk {

// An application notice's HTML fragment as QTF (entities shown decoded); false, with `out`
// left empty, when the fragment does not parse.
bool NoticeHtmlToQtf(const char* html, size_t length, std::string& out);
// The text an application notice's toast shows: the converted fragment in a dark grey
// paragraph with side margins; an empty body when the fragment does not parse.
[[nodiscard]] std::string AppNoticeToQtf(const std::string& html);

}  // namespace jwtalk
