#pragma once

#include <string>

namespace oldsql {

// The old client's 8-bit text ("ANSI code page", GBK on a Simplified Chinese system) turned
// into UTF-8 through iconv. Not thread-safe: iconv keeps a conversion state.
class AnsiCodePage {
 public:
  // `code_page` is an iconv encoding name ("GBK", "CP936", "BIG5", ...).
  explicit AnsiCodePage(const std::string& code_page);
  ~AnsiCodePage();
  AnsiCodePage(const AnsiCodePage&) = delete;
  AnsiCodePage& operator=(const AnsiCodePage&) = delete;

  // False when iconv does not know the code page.
  [[nodiscard]] bool valid() const;

  // The whole text (its length, not up to a 0 byte) in UTF-8. A byte sequence that the code
  // page cannot decode becomes U+FFFD, as the system conversion substitutes a default
  // character, and the conversion goes on after it.
  [[nodiscard]] std::string AnsiToUtf8(const std::string& text) const;

 private:
  void* iconv_;  // iconv_t, (iconv_t)-1 when invalid
};

}  // namespace oldsql
