/*
 * Converts a notice's HTML into a local stream first, so the caller's string receives complete
 * output or is emptied.
 */
#include "notify/app_notice_qtf.h"

#include "social/qtf_escape.h"

#include <sstream>

namespace jwtalk {

bool NoticeHtmlToQtf(const char* html, size_t length, std::string& out) {
  static const HtmlQtfEscape escape;
  std::ostringstream qtf;
  if (!escape.HtmlToQtf(html, length, qtf)) {
    out.clear();
    return false;
  }
  out = qtf.str();
  return true;
}

std::string AppNoticeToQtf(const std::string& html) {
  std::string body;
  // The result can go unchecked: failure leaves body empty.
  NoticeHtmlToQtf(html.data(), html.size(), body);
  return "[@(51.51.51)r50l50b20;+78 [r100 " + body + " ]]";
}

}  // namespace jwtalk
