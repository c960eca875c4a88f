#include "chatmsg/oldsql/ansi_code_page.h"

#include <iconv.h>

#include <cerrno>

namespace oldsql {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
const auto kInvalid = reinterpret_cast<iconv_t>(-1);

}  // namespace

AnsiCodePage::AnsiCodePage(const std::string& code_page)
    : iconv_(iconv_open("UTF-8", code_page.c_str())) {}

AnsiCodePage::~AnsiCodePage() {
  if (iconv_ != kInvalid) {
    iconv_close(static_cast<iconv_t>(iconv_));
  }
}

bool AnsiCodePage::valid() const { return iconv_ != kInvalid; }

std::string AnsiCodePage::AnsiToUtf8(const std::string& text) const {
  if (text.empty() || !valid()) {
    return {};
  }
  auto* cd = static_cast<iconv_t>(iconv_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Two GBK bytes give at most three UTF-8 bytes; the buffer grows only for texts of many
  // single-byte characters or replaced bytes.
  std::string out(text.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* dst = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &dst, &out_left) != static_cast<size_t>(-1)) {
      break;
    }
    if (errno == E2BIG || out_left < sizeof kReplacement) {
      const size_t used = out.size() - out_left;
      out.resize(out.size() * 2 + 8);
      dst = out.data() + used;
      out_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL (a sequence cut off by the end): replace one byte and go on.
    for (size_t i = 0; i + 1 < sizeof kReplacement; ++i) {
      *dst++ = kReplacement[i];
    }
    out_left -= sizeof kReplacement - 1;
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace oldsql
