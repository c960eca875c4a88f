/*
 * Finds web addresses with one regular expression and walks the matches, copying the text between
 * them. Lengths are summed in halves to stay in whole numbers.
 */
#include "mainwnd/status_text.h"

#include "ui/utf16.h"

#include <regex>

namespace jwtalk {
namespace {

constexpr int kHalvesPerUrl = 24;

// Compiled per call, as the rule says; status texts are short.
std::regex UrlRegex() { return std::regex(StatusUrlPattern.begin(), StatusUrlPattern.end()); }

}  // namespace

int MeasureStatusText(const std::string& text) {
  const std::regex url = UrlRegex();
  int halves = 0;
  std::string rest;
  auto copied_to = text.cbegin();
  for (std::sregex_iterator match(text.begin(), text.end(), url), end; match != end; ++match) {
    halves += kHalvesPerUrl;
    rest.append(copied_to, (*match)[0].first);
    copied_to = (*match)[0].second;
  }
  rest.append(copied_to, text.cend());
  // Blanks are trimmed after the addresses are taken out, so a blank behind a leading address is
  // free too. A character outside the basic plane is two units and counts 2.
  for (const char16_t unit : ui::Utf8ToWide(TrimLeadingBlanks(rest))) {
    halves += unit < 128 ? 1 : 2;
  }
  return (halves + 1) / 2;
}

std::string InsertSpaceAfterUrls(const std::string& text) {
  const std::regex url = UrlRegex();
  std::string out;
  auto copied_to = text.cbegin();
  for (std::sregex_iterator match(text.begin(), text.end(), url), end; match != end; ++match) {
    // Copies up to the end of the address; the blank follows even where one already stands.
    out.append(copied_to, (*match)[0].second);
    out += ' ';
    copied_to = (*match)[0].second;
  }
  out.append(copied_to, text.cend());
  return out;
}

std::string TrimLeadingBlanks(const std::string& text) {
  const std::u16string wide = ui::Utf8ToWide(text);
  const std::size_t first = wide.find_first_not_of(u" \n\t\r");
  return first == std::u16string::npos ? std::string()
                                       : ui::WideToUtf8(std::u16string_view(wide).substr(first));
}

}  // namespace jwtalk
