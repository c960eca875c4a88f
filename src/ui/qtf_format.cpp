/*
 * Converts the reader's character and paragraph formats at a given zoom into Qt text formats, and
 * supplies the equality, hashing, face lookup and colour letters that go with them. ToQtCharFormat
 * builds on FontFor and ends with AddLink; ToQtBlockFormat scales lengths through Px. The equality
 * and hash operators have to follow the two conversions: a field that a conversion starts to read
 * must be compared too, or the reader's caches return a format made for different input. Only
 * ResolveFamily keeps state between calls, a cache behind a mutex.
 */
#include "ui/qtf_format.h"

#include "ui/qtf_properties.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextOption>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace ui::qtf {
namespace {

// Glyphs larger than this are never needed on screen; hostile heights must not make Qt
// rasterise giant glyphs.
constexpr int kMaxFontPixels = 1000;
// Px limits lengths to this in both directions. The top margin adds two limited values, so it
// reaches 200000 at most.
constexpr int kMaxLengthPixels = 100000;
constexpr std::size_t kMaxCachedFaces = 256;

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// The running hash is shifted into each step, so the order of the parts counts: a left margin of 5
// with right 0 does not mix the same way as left 0 with right 5.
void HashCombine(std::size_t& hash, std::size_t part) {
  hash ^= part + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
}

// "Courier-New" and "courier new" both become "couriernew". A name without letters or digits
// becomes empty, which ResolveFamily must not accept as a match.
QString Simplified(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c.isLetterOrNumber()) {
      out += c.toLower();
    }
  }
  return out;
}

// Without an application object there is no GUI font to ask for, and the name stays empty.
QString GuiFamily() {
  return QGuiApplication::instance() ? QGuiApplication::font().family() : QString();
}

int Px(Zoom zoom, int dots) {
  return std::clamp(zoom.Length(dots), -kMaxLengthPixels, kMaxLengthPixels);
}

// The style hints tell Qt what kind of face to substitute when the named family is not installed.
// Underlining is left out here, because ToQtCharFormat sets it as an underline style that can also
// be dashed.
QFont FontFor(const CharFormat& format, Zoom zoom) {
  QFont font;
  switch (format.face) {
    case Face::kArial:
      font.setFamilies({QStringLiteral("Arial")});
      font.setStyleHint(QFont::SansSerif);
      break;
    case Face::kRoman:
      font.setFamilies({QStringLiteral("Times New Roman")});
      font.setStyleHint(QFont::Serif);
      break;
    case Face::kCourier:
      font.setFamilies({QStringLiteral("Courier New")});
      font.setStyleHint(QFont::TypeWriter);
      break;
    case Face::kGui:
      font.setFamilies({GuiFamily()});
      break;
    case Face::kNamed:
      font.setFamilies({format.family});
      break;
  }
  // Qt rejects pixel sizes of 0 or less, and a height code without a number yields 0, hence the
  // lower limit of 1.
  font.setPixelSize(std::clamp(zoom.FontHeight(format.height), 1, kMaxFontPixels));
  font.setBold(format.bold);
  font.setItalic(format.italic);
  font.setStrikeOut(format.strikeout);
  if (format.capitals) {
    font.setCapitalization(QFont::SmallCaps);
  }
  // No kerning or ligatures where the script does not need them: the text looks as the
  // framework drew it, and layout costs a good deal less.
  int strategy = QFont::PreferNoShaping;
  if (format.no_antialias) {
    strategy |= QFont::NoAntialias;
  }
  font.setStyleStrategy(QFont::StyleStrategy(strategy));
  return font;
}

}  // namespace

QTextCharFormat ToQtCharFormat(const CharFormat& format, Zoom zoom) {
  QTextCharFormat out;
  // Has to come before the underline styles: with FontPropertiesAll, setFont also writes the
  // underline property from the font, which would wipe them out.
  out.setFont(FontFor(format, zoom), QTextCharFormat::FontPropertiesAll);
  out.setForeground(format.ink);
  if (format.paper) {
    out.setBackground(*format.paper);
  }
  // Dashed wins when both underline flags are set.
  if (format.dashed) {
    out.setUnderlineStyle(QTextCharFormat::DashUnderline);
  } else if (format.underline) {
    out.setUnderlineStyle(QTextCharFormat::SingleUnderline);
  }
  if (format.superscript) {
    out.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  } else if (format.subscript) {
    out.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  }
  AddLink(format, out);
  return out;
}

// Works on a format that is already converted, because the link colour must replace the ink set
// earlier. A link with an underline of its own keeps its ink. The reader also calls this directly,
// on a copy of the cached format without the link.
void AddLink(const CharFormat& format, QTextCharFormat& out) {
  if (format.link.empty()) {
    return;
  }
  out.setAnchor(true);
  out.setAnchorHref(
      QString::fromUtf8(format.link.data(), static_cast<qsizetype>(format.link.size())));
  // A link is drawn in the link colour, underlined, unless it is underlined already.
  if (!format.underline && !format.dashed) {
    out.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    out.setForeground(QColor(0, 0, 255));
  }
}

QTextBlockFormat ToQtBlockFormat(const ParaFormat& format, Zoom zoom) {
  QTextBlockFormat out;
  if (format.align & Qt::AlignJustify) {
    out.setAlignment(Qt::AlignJustify);
  } else {
    // AlignAbsolute keeps left and right as written; without it Qt swaps them in right-to-left
    // paragraphs.
    out.setAlignment(format.align | Qt::AlignAbsolute);
  }
  const int left = Px(zoom, format.left);
  // The sum is scaled as a whole and the indent taken as a difference, so the first line lands
  // where the sum rounds to. At one pixel per dot, left 100 and indent 50 give a plain paragraph
  // margin 100 and first line +50, a text bullet margin 150 and first line -50, and a list margin
  // 150 only.
  const int left_and_indent = Px(zoom, format.left + format.indent);
  if (format.bullet == Bullet::kNone && format.numbering.empty()) {
    out.setLeftMargin(left);
    out.setTextIndent(left_and_indent - left);  // a first-line indent
  } else if (format.bullet == Bullet::kText) {
    out.setLeftMargin(left_and_indent);  // the first line starts at the margin
    out.setTextIndent(left - left_and_indent);
  } else {
    out.setLeftMargin(left_and_indent);  // every line starts after the bullet or number
  }
  out.setRightMargin(Px(zoom, format.right));
  const int ruler = format.ruler != 0 ? zoom.Line(format.ruler) : 0;
  // The ruler's thickness is part of the space above the text: 20 pixels before and a ruler of 3
  // make a top margin of 23.
  out.setTopMargin(Px(zoom, format.before) + std::clamp(ruler, 0, kMaxLengthPixels));
  out.setBottomMargin(Px(zoom, format.after));
  if (format.spacing_percent != 100) {
    out.setLineHeight(format.spacing_percent, QTextBlockFormat::ProportionalHeight);
  }
  if (ruler > 0) {
    out.setProperty(kQtfRulerHeight, ruler);
    out.setProperty(kQtfRulerColor, format.ruler_color);
    out.setProperty(kQtfRulerStyle, format.ruler_style);
  }
  if (!format.tabs.empty()) {
    QList<QTextOption::Tab> tabs;
    for (const TabStop& stop : format.tabs) {
      // Any alignment other than '>' and '=' gives a left tab.
      const auto type = stop.align == '>'   ? QTextOption::RightTab
                        : stop.align == '=' ? QTextOption::CenterTab
                                            : QTextOption::LeftTab;
      tabs.append(QTextOption::Tab(Px(zoom, stop.position), type));
    }
    out.setTabPositions(tabs);
  }
  if (!format.label.empty()) {
    out.setProperty(kQtfLabel, QString::fromStdString(format.label));
  }
  return out;
}

// Colours are compared by their 8-bit RGBA values. The has_value test must stay ahead of the paper
// comparison: it ensures that b.paper holds a colour whenever a.paper does.
bool SameQtFormat::operator()(const CharFormat& a, const CharFormat& b) const {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.strikeout == b.strikeout && a.capitals == b.capitals && a.dashed == b.dashed &&
         a.superscript == b.superscript && a.subscript == b.subscript &&
         a.no_antialias == b.no_antialias && a.height == b.height && a.ink.rgba() == b.ink.rgba() &&
         a.paper.has_value() == b.paper.has_value() &&
         (!a.paper || a.paper->rgba() == b.paper->rgba()) && a.face == b.face &&
         a.family == b.family && a.link == b.link;
}

// Compares numbering only for being empty, since the block format asks no more; its characters and
// the texts around the number matter to ApplyList, which builds its own key. Of a tab stop only
// position and alignment reach Qt.
bool SameQtFormat::operator()(const ParaFormat& a, const ParaFormat& b) const {
  const auto same_stop = [](const TabStop& x, const TabStop& y) {
    return x.position == y.position && x.align == y.align;
  };
  return a.align == b.align && a.left == b.left && a.right == b.right && a.indent == b.indent &&
         a.before == b.before && a.after == b.after && a.spacing_percent == b.spacing_percent &&
         a.ruler == b.ruler && a.ruler_color.rgba() == b.ruler_color.rgba() &&
         a.ruler_style == b.ruler_style && a.bullet == b.bullet &&
         a.numbering.empty() == b.numbering.empty() &&
         std::equal(a.tabs.begin(), a.tabs.end(), b.tabs.begin(), b.tabs.end(), same_stop) &&
         a.label == b.label;
}

// Packs one flag per bit, so bold with underline is 1 | 4 = 5. No paper hashes as all ones. Should
// two formats still collide, SameQtFormat tells them apart.
std::size_t QtFormatHash::operator()(const CharFormat& f) const {
  std::size_t hash = 0;
  for (const std::size_t part :
       {static_cast<std::size_t>(f.bold | f.italic << 1 | f.underline << 2 | f.strikeout << 3 |
                                 f.capitals << 4 | f.dashed << 5 | f.superscript << 6 |
                                 f.subscript << 7 | f.no_antialias << 8),
        static_cast<std::size_t>(f.height), static_cast<std::size_t>(f.ink.rgba()),
        f.paper ? static_cast<std::size_t>(f.paper->rgba()) : ~std::size_t{0},
        static_cast<std::size_t>(f.face), static_cast<std::size_t>(qHash(f.family)),
        std::hash<std::string>{}(f.link)}) {
    HashCombine(hash, part);
  }
  return hash;
}

// Uses only fields that SameQtFormat compares. Adding one it ignores, such as restart_numbering,
// would give equal keys different hashes, and lookups would miss entries that exist.
std::size_t QtFormatHash::operator()(const ParaFormat& p) const {
  std::size_t hash = 0;
  for (const int part :
       {static_cast<int>(p.align), p.left, p.right, p.indent, p.before, p.after, p.spacing_percent,
        p.ruler, static_cast<int>(p.ruler_color.rgba()), p.ruler_style, static_cast<int>(p.bullet),
        static_cast<int>(p.numbering.empty())}) {
    HashCombine(hash, static_cast<std::size_t>(part));
  }
  for (const TabStop& stop : p.tabs) {
    HashCombine(hash, static_cast<std::size_t>(stop.position));
    HashCombine(hash, static_cast<std::size_t>(stop.align));
  }
  HashCombine(hash, std::hash<std::string>{}(p.label));
  return hash;
}

// The lock is held for the whole lookup, font database query included. Misses are cached as empty
// strings, so a font installed later under that name is not found until the cache is emptied.
QString ResolveFamily(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, QString> cache;  // guarded by mutex
  std::lock_guard lock(mutex);
  const auto cached = cache.find(name);
  if (cached != cache.end()) {
    return cached->second;
  }
  const QString wanted = QString::fromStdString(name);
  const QStringList families = QFontDatabase::families();
  QString found;
  if (families.contains(wanted)) {
    found = wanted;
  } else {
    const QString simple = Simplified(wanted);
    for (const QString& family : families) {
      // Takes the first match in the database's order. The empty test keeps a name such as "--"
      // from matching a family that also simplifies to nothing.
      if (!simple.isEmpty() && Simplified(family) == simple) {
        found = family;
        break;
      }
    }
  }
  if (cache.size() >= kMaxCachedFaces) {
    cache.clear();  // names come from the text: keep the cache bounded
  }
  cache.emplace(name, found);
  return found;
}

// False leaves the format untouched, and the caller turns it into an error. Number 5 is the first
// installed family: with three families 5 to 7 are valid and 8 is refused, since 8 - 5 >= 3.
bool SetFaceByNumber(CharFormat& format, int number) {
  static constexpr Face kFixed[] = {Face::kGui, Face::kRoman, Face::kArial, Face::kCourier};
  if (number >= 0 && number < 4) {
    format.face = kFixed[number];
    return true;
  }
  if (number == 4) {
    return true;  // Symbol: a Windows face, ignored elsewhere
  }
  const QStringList families = QFontDatabase::families();
  if (number < 0 || number - 5 >= families.size()) {
    return false;
  }
  format.face = Face::kNamed;
  format.family = families[number - 5];
  return true;
}

// No value means transparent, not unknown: an unlisted letter gives white. Case counts, as 'r' is
// (128, 0, 0) and 'R' is (255, 0, 0).
std::optional<QColor> LetterColor(char code) {
  switch (code) {
    case '0':
    case 'k':
      return Rgb(0, 0, 0);
    case '1':
    case 'l':
      return Rgb(192, 192, 192);
    case '2':
    case 'W':
      return Rgb(255, 255, 255);
    case '3':
    case 'r':
      return Rgb(128, 0, 0);
    case '4':
    case 'g':
      return Rgb(0, 128, 0);
    case '5':
    case 'b':
      return Rgb(0, 0, 128);
    case '6':
    case 'R':
      return Rgb(255, 0, 0);
    case '7':
    case 'w':
    case 'L':
      return Rgb(224, 224, 224);
    case '8':
    case 'C':
      return Rgb(0, 255, 255);
    case '9':
    case 'y':
      return Rgb(255, 255, 0);
    case 'c':
      return Rgb(0, 128, 128);
    case 'm':
      return Rgb(128, 0, 255);
    case 'o':
    case 'O':
      return Rgb(128, 128, 0);
    case 'B':
      return Rgb(0, 0, 255);
    case 'G':
      return Rgb(0, 255, 0);
    case 'K':
      return Rgb(128, 128, 128);
    case 'M':
      return Rgb(255, 0, 255);
    case 'Y':
      return Rgb(255, 255, 192);
    case 'n':
    case 'N':
      return std::nullopt;
    default:
      return Rgb(255, 255, 255);  // any other letter
  }
}

}  // namespace ui::qtf
