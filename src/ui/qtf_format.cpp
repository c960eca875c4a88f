#include "ui/qtf_format.h"

#include "ui/qtf_properties.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextOption>

#include <algorithm>
#include <map>
#include <mutex>

namespace ui::qtf {
namespace {

// Glyphs larger than this are never needed on screen; hostile heights must not make Qt
// rasterise giant glyphs.
constexpr int kMaxFontPixels = 1000;
constexpr int kMaxLengthPixels = 100000;
constexpr std::size_t kMaxCachedFaces = 256;

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

QString Simplified(const QString& name) {
  QString out;
  for (const QChar c : name) {
    if (c.isLetterOrNumber()) {
      out += c.toLower();
    }
  }
  return out;
}

QString GuiFamily() {
  return QGuiApplication::instance() ? QGuiApplication::font().family() : QString();
}

int Px(Zoom zoom, int dots) {
  return std::clamp(zoom.Length(dots), -kMaxLengthPixels, kMaxLengthPixels);
}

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
  font.setPixelSize(std::clamp(zoom.FontHeight(format.height), 1, kMaxFontPixels));
  font.setBold(format.bold);
  font.setItalic(format.italic);
  font.setStrikeOut(format.strikeout);
  if (format.capitals) {
    font.setCapitalization(QFont::SmallCaps);
  }
  if (format.no_antialias) {
    font.setStyleStrategy(QFont::NoAntialias);
  }
  return font;
}

}  // namespace

QTextCharFormat ToQtCharFormat(const CharFormat& format, Zoom zoom) {
  QTextCharFormat out;
  out.setFont(FontFor(format, zoom), QTextCharFormat::FontPropertiesAll);
  out.setForeground(format.ink);
  if (format.paper) {
    out.setBackground(*format.paper);
  }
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
  if (!format.link.empty()) {
    out.setAnchor(true);
    out.setAnchorHref(
        QString::fromUtf8(format.link.data(), static_cast<qsizetype>(format.link.size())));
    // A link is drawn in the link colour, underlined, unless it is underlined already.
    if (!format.underline && !format.dashed) {
      out.setUnderlineStyle(QTextCharFormat::SingleUnderline);
      out.setForeground(QColor(0, 0, 255));
    }
  }
  return out;
}

QTextBlockFormat ToQtBlockFormat(const ParaFormat& format, Zoom zoom) {
  QTextBlockFormat out;
  if (format.align & Qt::AlignJustify) {
    out.setAlignment(Qt::AlignJustify);
  } else {
    out.setAlignment(format.align | Qt::AlignAbsolute);
  }
  const int left = Px(zoom, format.left);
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

std::string FormatKey(const CharFormat& f) {
  std::string key;
  key.reserve(64 + f.link.size());
  const auto add = [&key](long long value) {
    key += std::to_string(value);
    key += ',';
  };
  add(f.bold | f.italic << 1 | f.underline << 2 | f.strikeout << 3 | f.capitals << 4 |
      f.dashed << 5 | f.superscript << 6 | f.subscript << 7 | f.no_antialias << 8);
  add(f.height);
  add(f.ink.rgba());
  add(f.paper ? static_cast<long long>(f.paper->rgba()) : -1);
  add(static_cast<int>(f.face));
  key += f.family.toStdString();
  key += '\1';
  key += f.link;
  return key;
}

std::string FormatKey(const ParaFormat& p) {
  std::string key;
  const auto add = [&key](long long value) {
    key += std::to_string(value);
    key += ',';
  };
  for (const long long value :
       {static_cast<long long>(p.align), static_cast<long long>(p.left),
        static_cast<long long>(p.right), static_cast<long long>(p.indent),
        static_cast<long long>(p.before), static_cast<long long>(p.after),
        static_cast<long long>(p.spacing_percent), static_cast<long long>(p.ruler),
        static_cast<long long>(p.ruler_color.rgba()), static_cast<long long>(p.ruler_style),
        static_cast<long long>(p.bullet), static_cast<long long>(p.numbering.empty())}) {
    add(value);
  }
  for (const TabStop& stop : p.tabs) {
    add(stop.position);
    key += stop.align;
  }
  key += '\1';
  key += p.label;
  return key;
}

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
