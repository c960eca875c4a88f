/*
 * Replaces character references in text by the UTF-8 they stand for. The row lists are turned into
 * two tables, one for XML and one for HTML, which group names by length and are built on first
 * use. DecodeEntities scans the text once, sends numeric references to DecodeNumericReference and
 * looks names up in the given table. Whatever it can't resolve is copied to the output as it
 * stands, so malformed input raises no error.
 */
#include "base/html_entities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace jwbase {
namespace {

struct CodePointRow {
  const char* name;
  unsigned code_point;
};

// Replacements are given as text because each is a single ASCII character; the HTML rows hold code
// points, which HtmlEntries encodes.
constexpr const char* kXmlRows[][2] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"apos", "'"}, {"quot", "\""}};

// HTML 4.01's lists in the standard's order (Latin-1, symbols, special), without the four that
// head the table as XML entities and without lang, lceil, lfloor, piv, rang, rceil, rfloor,
// thetasym, upsih, zwj and zwnj.
constexpr CodePointRow kHtmlRows[] = {
    {"nbsp", 0xA0},      {"iexcl", 0xA1},    {"cent", 0xA2},     {"pound", 0xA3},
    {"curren", 0xA4},    {"yen", 0xA5},      {"brvbar", 0xA6},   {"sect", 0xA7},
    {"uml", 0xA8},       {"copy", 0xA9},     {"ordf", 0xAA},     {"laquo", 0xAB},
    {"not", 0xAC},       {"shy", 0xAD},      {"reg", 0xAE},      {"macr", 0xAF},
    {"deg", 0xB0},       {"plusmn", 0xB1},   {"sup2", 0xB2},     {"sup3", 0xB3},
    {"acute", 0xB4},     {"micro", 0xB5},    {"para", 0xB6},     {"middot", 0xB7},
    {"cedil", 0xB8},     {"sup1", 0xB9},     {"ordm", 0xBA},     {"raquo", 0xBB},
    {"frac14", 0xBC},    {"frac12", 0xBD},   {"frac34", 0xBE},   {"iquest", 0xBF},
    {"Agrave", 0xC0},    {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Atilde", 0xC3},
    {"Auml", 0xC4},      {"Aring", 0xC5},    {"AElig", 0xC6},    {"Ccedil", 0xC7},
    {"Egrave", 0xC8},    {"Eacute", 0xC9},   {"Ecirc", 0xCA},    {"Euml", 0xCB},
    {"Igrave", 0xCC},    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Iuml", 0xCF},
    {"ETH", 0xD0},       {"Ntilde", 0xD1},   {"Ograve", 0xD2},   {"Oacute", 0xD3},
    {"Ocirc", 0xD4},     {"Otilde", 0xD5},   {"Ouml", 0xD6},     {"times", 0xD7},
    {"Oslash", 0xD8},    {"Ugrave", 0xD9},   {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Uuml", 0xDC},      {"Yacute", 0xDD},   {"THORN", 0xDE},    {"szlig", 0xDF},
    {"agrave", 0xE0},    {"aacute", 0xE1},   {"acirc", 0xE2},    {"atilde", 0xE3},
    {"auml", 0xE4},      {"aring", 0xE5},    {"aelig", 0xE6},    {"ccedil", 0xE7},
    {"egrave", 0xE8},    {"eacute", 0xE9},   {"ecirc", 0xEA},    {"euml", 0xEB},
    {"igrave", 0xEC},    {"iacute", 0xED},   {"icirc", 0xEE},    {"iuml", 0xEF},
    {"eth", 0xF0},       {"ntilde", 0xF1},   {"ograve", 0xF2},   {"oacute", 0xF3},
    {"ocirc", 0xF4},     {"otilde", 0xF5},   {"ouml", 0xF6},     {"divide", 0xF7},
    {"oslash", 0xF8},    {"ugrave", 0xF9},   {"uacute", 0xFA},   {"ucirc", 0xFB},
    {"uuml", 0xFC},      {"yacute", 0xFD},   {"thorn", 0xFE},    {"yuml", 0xFF},
    {"fnof", 0x192},     {"Alpha", 0x391},   {"Beta", 0x392},    {"Gamma", 0x393},
    {"Delta", 0x394},    {"Epsilon", 0x395}, {"Zeta", 0x396},    {"Eta", 0x397},
    {"Theta", 0x398},    {"Iota", 0x399},    {"Kappa", 0x39A},   {"Lambda", 0x39B},
    {"Mu", 0x39C},       {"Nu", 0x39D},      {"Xi", 0x39E},      {"Omicron", 0x39F},
    {"Pi", 0x3A0},       {"Rho", 0x3A1},     {"Sigma", 0x3A3},   {"Tau", 0x3A4},
    {"Upsilon", 0x3A5},  {"Phi", 0x3A6},     {"Chi", 0x3A7},     {"Psi", 0x3A8},
    {"Omega", 0x3A9},    {"alpha", 0x3B1},   {"beta", 0x3B2},    {"gamma", 0x3B3},
    {"delta", 0x3B4},    {"epsilon", 0x3B5}, {"zeta", 0x3B6},    {"eta", 0x3B7},
    {"theta", 0x3B8},    {"iota", 0x3B9},    {"kappa", 0x3BA},   {"lambda", 0x3BB},
    {"mu", 0x3BC},       {"nu", 0x3BD},      {"xi", 0x3BE},      {"omicron", 0x3BF},
    {"pi", 0x3C0},       {"rho", 0x3C1},     {"sigmaf", 0x3C2},  {"sigma", 0x3C3},
    {"tau", 0x3C4},      {"upsilon", 0x3C5}, {"phi", 0x3C6},     {"chi", 0x3C7},
    {"psi", 0x3C8},      {"omega", 0x3C9},   {"bull", 0x2022},   {"hellip", 0x2026},
    {"prime", 0x2032},   {"Prime", 0x2033},  {"oline", 0x203E},  {"frasl", 0x2044},
    {"weierp", 0x2118},  {"image", 0x2111},  {"real", 0x211C},   {"trade", 0x2122},
    {"alefsym", 0x2135}, {"larr", 0x2190},   {"uarr", 0x2191},   {"rarr", 0x2192},
    {"darr", 0x2193},    {"harr", 0x2194},   {"crarr", 0x21B5},  {"lArr", 0x21D0},
    {"uArr", 0x21D1},    {"rArr", 0x21D2},   {"dArr", 0x21D3},   {"hArr", 0x21D4},
    {"forall", 0x2200},  {"part", 0x2202},   {"exist", 0x2203},  {"empty", 0x2205},
    {"nabla", 0x2207},   {"isin", 0x2208},   {"notin", 0x2209},  {"ni", 0x220B},
    {"prod", 0x220F},    {"sum", 0x2211},    {"minus", 0x2212},  {"lowast", 0x2217},
    {"radic", 0x221A},   {"prop", 0x221D},   {"infin", 0x221E},  {"ang", 0x2220},
    {"and", 0x2227},     {"or", 0x2228},     {"cap", 0x2229},    {"cup", 0x222A},
    {"int", 0x222B},     {"there4", 0x2234}, {"sim", 0x223C},    {"cong", 0x2245},
    {"asymp", 0x2248},   {"ne", 0x2260},     {"equiv", 0x2261},  {"le", 0x2264},
    {"ge", 0x2265},      {"sub", 0x2282},    {"sup", 0x2283},    {"nsub", 0x2284},
    {"sube", 0x2286},    {"supe", 0x2287},   {"oplus", 0x2295},  {"otimes", 0x2297},
    {"perp", 0x22A5},    {"sdot", 0x22C5},   {"loz", 0x25CA},    {"spades", 0x2660},
    {"clubs", 0x2663},   {"hearts", 0x2665}, {"diams", 0x2666},  {"OElig", 0x152},
    {"oelig", 0x153},    {"Scaron", 0x160},  {"scaron", 0x161},  {"Yuml", 0x178},
    {"circ", 0x2C6},     {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009},  {"lrm", 0x200E},    {"rlm", 0x200F},    {"ndash", 0x2013},
    {"mdash", 0x2014},   {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},   {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"dagger", 0x2020},
    {"Dagger", 0x2021},  {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
    {"euro", 0x20AC},
};

std::vector<EntityTable::Entry> XmlEntries() {
  std::vector<EntityTable::Entry> rows;
  for (const auto& row : kXmlRows) {
    rows.emplace_back(row[0], row[1]);
  }
  return rows;
}

// Puts the XML rows first, then the HTML rows encoded as UTF-8. The repeated XML rows don't affect
// a lookup, since EntityTable::Find stops at the first match and both copies are equal, but they
// do count in row_count_.
std::vector<EntityTable::Entry> HtmlEntries() {
  std::vector<EntityTable::Entry> rows = XmlEntries();
  const std::vector<EntityTable::Entry> again = XmlEntries();
  rows.insert(rows.end(), again.begin(), again.end());  // listed twice, as the table always was
  for (const auto& row : kHtmlRows) {
    std::string replacement;
    // A no-break space becomes an ordinary space here, not U+00A0. The numeric form "&#160;"
    // doesn't pass through this table and still gives U+00A0.
    if (std::strcmp(row.name, "nbsp") == 0) {
      replacement = " ";
    } else {
      AppendUtf8(replacement, row.code_point);
    }
    rows.emplace_back(row.name, std::move(replacement));
  }
  return rows;
}

// Tries a numeric reference whose digits start at `digits`; on success appends its text and
// answers the position after the ";", else answers null.
const char* DecodeNumericReference(const char* digits, const char* end, int base,
                                   std::string& out) {
  // The window includes the semicolon, so a number has at most nine digits; it also limits the
  // search when a stray "&#" is followed by long text.
  constexpr ptrdiff_t kSearchWidth = 10;
  const char* limit = end - digits > kSearchWidth ? digits + kSearchWidth : end;
  const char* semicolon = static_cast<const char*>(std::memchr(digits, ';', limit - digits));
  if (semicolon == nullptr || semicolon == digits) {
    return nullptr;
  }
  // The copy gives strtoul the terminating zero it needs, as the input is only bounded by `end`.
  const std::string number(digits, semicolon);
  char* stop = nullptr;
  const unsigned long value = std::strtoul(number.c_str(), &stop, base);
  // strtoul stops at the first character that is no digit of the base, so "6x" is refused because
  // `stop` falls short of the end. It also answers 0 when it converts nothing, so the test for 0
  // covers that case together with a literal zero.
  if (value == 0 || stop != number.c_str() + number.size()) {
    return nullptr;
  }
  // Reached only after all checks, so a refused reference leaves `out` unchanged and the caller
  // can copy the source text instead.
  AppendUtf8(out, value);
  return semicolon + 1;
}

}  // namespace

// Groups the rows by name length: buckets_[0] holds names of one character, and "lt" goes to
// buckets_[1]. Rows keep their order within a bucket. A name must not be empty, as its length
// minus one is the index.
EntityTable::EntityTable(const std::vector<Entry>& rows) {
  for (const auto& row : rows) {
    if (row.first.size() > buckets_.size()) {
      buckets_.resize(row.first.size());
    }
    buckets_[row.first.size() - 1].push_back(row);
  }
  row_count_ = rows.size();
}

// Only names of the same length are compared, one after another and with case, so "Alpha" and
// "alpha" are different entries. `name` needs no terminating zero. The answer points into the
// table and is valid as long as the table lives; null means an unknown name.
const std::string* EntityTable::Find(const char* name, size_t length) const {
  // Length 0 would make the index below wrap around.
  if (length == 0 || length > buckets_.size()) {
    return nullptr;
  }
  for (const auto& entry : buckets_[length - 1]) {
    if (entry.first.compare(0, std::string::npos, name, length) == 0) {
      return &entry.second;
    }
  }
  return nullptr;
}

const EntityTable& HtmlEntityTable() {
  // Built on the first call and then shared; C++ makes the initialisation of a local static happen
  // once even with several threads.
  static const EntityTable table(HtmlEntries());
  return table;
}

const EntityTable& XmlEntityTable() {
  static const EntityTable table(XmlEntries());
  return table;
}

// Chooses one to four bytes by the size of the value; the first byte carries the top bits and each
// further byte six more. 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC. A value above 0x1FFFFF
// appends nothing.
void AppendUtf8(std::string& out, unsigned long code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point <= 0xFFFF) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point <= 0x1FFFFF) {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Makes one pass and never looks at its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". `text` needs no terminating zero; each look ahead is checked against `end` first.
std::string DecodeEntities(const char* text, size_t length, const EntityTable& table,
                           bool decode_numeric) {
  std::string out;
  out.reserve(length);
  const char* p = text;
  const char* const end = text + length;
  while (p < end) {
    // An "&" that is the last character, or stands before "&" or ";", can't start a reference and
    // is copied as text.
    if (*p != '&' || p + 1 == end || p[1] == '&' || p[1] == ';') {
      out += *p++;  // "&&": the second "&" is looked at again on the next turn
      continue;
    }
    // With decode_numeric off, "&#65;" goes on to the name lookup; neither table here has a name
    // that starts with "#", so it is copied unchanged.
    if (p[1] == '#' && decode_numeric) {
      // The text ends in "&#", so there is no p[2] to read.
      if (p + 2 == end) {
        out.append(p, end);
        break;
      }
      // Only a lower-case "x" selects base 16; "&#X41;" is tried as decimal, fails and stays as it
      // is.
      const bool hex = p[2] == 'x';
      const char* digits = p + (hex ? 3 : 2);
      if (const char* after = DecodeNumericReference(digits, end, hex ? 16 : 10, out)) {
        p = after;
      } else {
        // Copies just the "&#" or "&#x" and resumes at the digits, so that a reference further on
        // is still found.
        out.append(p, digits);
        p = digits;
      }
      continue;
    }
    const char* name = p + 1;
    // One more than the longest name leaves room for its semicolon. Without this limit, every lone
    // "&" would search the rest of the text.
    const size_t room = std::min<size_t>(table.longest_name() + 1, end - name);
    const char* semicolon = static_cast<const char*>(std::memchr(name, ';', room));
    if (semicolon == nullptr) {
      out += *p++;
      continue;
    }
    if (const std::string* replacement = table.Find(name, semicolon - name)) {
      out += *replacement;
    } else {
      // An unknown name is kept whole, with its "&" and ";".
      out.append(p, semicolon + 1);
    }
    p = semicolon + 1;
  }
  return out;
}

std::string DecodeHtmlEntities(const char* text, size_t length) {
  return DecodeEntities(text, length, HtmlEntityTable(), true);
}

std::string DecodeXmlEntities(const char* text, size_t length) {
  return DecodeEntities(text, length, XmlEntityTable(), true);
}

std::string DecodeHtmlEntitiesInString(const std::string& text) {
  return DecodeHtmlEntities(text.data(), text.size());
}

}  // namespace jwbase
