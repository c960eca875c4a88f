#pragma once

#include <string>

namespace kerv {

// HTML escaping of texts that go into reply markup: tab, line feed, vertical tab, form feed and
// carriage return become a blank; " & ' < > become entities; other bytes stay. Any thread.
[[nodiscard]] std::string EscapeHtmlText(const std::string& text);

}  // namespace kerv
