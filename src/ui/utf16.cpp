/*
 * Converts between UTF-8 and UTF-16 one character at a time, with no state between calls.
 * DecodeUtf8 is the strict core that refuses bad input; DecodeOne turns a refusal into U+FFFD and
 * a step of one byte. Utf8ToWide and Utf16Length both read through DecodeOne, so the counted
 * length matches the converted text. WideToUtf8 joins surrogate pairs before encoding.
 */
#include "ui/utf16.h"

#include <cstdint>

namespace ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Moves at least one byte even on bad input, so the callers' loops end. A broken sequence may give
// several replacements: E2 82 at the end of the text gives two.
char32_t DecodeOne(std::string_view text, std::size_t& pos) {
  if (const auto code = DecodeUtf8(text, pos)) {
    return *code;
  }
  ++pos;
  return kReplacement;
}

}  // namespace

// The caller must keep pos below text.size(); the lead byte is read without a check.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  char32_t code = 0;
  char32_t min = 0;
  // C0 and C1 could only start overlong forms and F5 upwards only codes above U+10FFFF, so they
  // are refused along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
    min = 0x10000;
  } else {
    return std::nullopt;
  }
  // pos + extra is the index of the last byte needed. Three bytes wanted at 0 in a text of two
  // gives 2 >= 2, truncated.
  if (pos + extra >= text.size()) {
    return std::nullopt;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) {
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte & 0x3F);
  }
  // Catches what the lead byte alone can't show: E0 80 80 is overlong, ED A0 80 is the surrogate
  // D800, and F4 90 80 80 is 0x110000.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += extra + 1;
  return code;
}

namespace {

// U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its lower ten DE00.
void AppendUtf16(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool Utf8ToWide(const char* data, int length, std::u16string& out) {
  // A zero or negative length empties out without reading data.
  out = length > 0 ? Utf8ToWide(std::string_view(data, static_cast<std::size_t>(length)))
                   : std::u16string();
  return true;
}

std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no byte yields more than one unit: four bytes make two units at
  // most.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    AppendUtf16(out, DecodeOne(text, pos));
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(out, code);
      // The low half went out with the pair; without this step it would be encoded again as a lone
      // surrogate.
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    units += DecodeOne(utf8, pos) >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::u16string Utf16Left(std::u16string_view text, std::size_t max_units) {
  if (text.size() <= max_units) {
    return std::u16string(text);
  }
  std::size_t cut = max_units;
  // text[cut] exists because the text is longer than max_units here. For "a" plus a pair and a
  // limit of 2, the cut moves back to 1.
  if (cut > 0 && IsHighSurrogate(text[cut - 1]) && IsLowSurrogate(text[cut])) {
    --cut;
  }
  return std::u16string(text.substr(0, cut));
}

}  // namespace ui
