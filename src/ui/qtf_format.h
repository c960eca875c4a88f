#pragma once

// The QTF reader's running format and its conversion to Qt formats. Internal to the reader.

#include "ui/zoom.h"

#include <QColor>
#include <QString>
#include <QTextFormat>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ui::qtf {

enum class Face { kArial, kRoman, kCourier, kGui, kNamed };

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool capitals = false;
  bool dashed = false;
  bool superscript = false;
  bool subscript = false;
  bool no_antialias = false;
  int height = 100;  // dots
  QColor ink{0, 0, 0};
  std::optional<QColor> paper;  // none: transparent
  Face face = Face::kArial;
  QString family;    // for Face::kNamed: the installed family the name resolved to
  std::string link;  // empty: none
  std::string language;
};

enum class Bullet { kNone, kRound, kRoundWhite, kBox, kBoxWhite, kText };

struct TabStop {
  int position = 0;  // dots
  char align = '<';  // '<', '>' or '='
  bool from_right = false;
};

struct ParaFormat {
  Qt::Alignment align = Qt::AlignLeft;
  int left = 0;
  int right = 0;
  int indent = 0;
  int before = 0;
  int after = 0;
  int spacing_percent = 100;
  int ruler = 0;
  QColor ruler_color{0, 0, 0};
  int ruler_style = 0;
  Bullet bullet = Bullet::kNone;
  std::string numbering;  // one character per level ('-' unused); empty: none
  bool restart_numbering = false;
  std::string before_number;
  std::string after_number;
  int tab_spacing = 296;
  std::vector<TabStop> tabs;
  std::string label;
  bool page_break = false;
};

struct Format {
  CharFormat chr;
  ParaFormat para;
};

// Qt's formats for a QTF format at a zoom.
[[nodiscard]] QTextCharFormat ToQtCharFormat(const CharFormat& format, Zoom zoom);
[[nodiscard]] QTextBlockFormat ToQtBlockFormat(const ParaFormat& format, Zoom zoom);
// What a link adds to the Qt format of the same format without it: ToQtCharFormat(format) is
// ToQtCharFormat(format without its link) with AddLink(format) applied.
void AddLink(const CharFormat& format, QTextCharFormat& out);

// Equal exactly when two formats convert to the same Qt format (the language, for one, is no
// part of it), with a hash to match: keys of the reader's caches of Qt formats.
struct SameQtFormat {
  [[nodiscard]] bool operator()(const CharFormat& a, const CharFormat& b) const;
  [[nodiscard]] bool operator()(const ParaFormat& a, const ParaFormat& b) const;
};
struct QtFormatHash {
  [[nodiscard]] std::size_t operator()(const CharFormat& format) const;
  [[nodiscard]] std::size_t operator()(const ParaFormat& format) const;
};

// The installed family for a face name (exact, then ignoring case and all but letters and
// digits), or empty when the system has no such face.
[[nodiscard]] QString ResolveFamily(const std::string& name);
// Faces by number: 0 GUI, 1 Roman, 2 Arial, 3 Courier, 4 Symbol, then the installed families.
[[nodiscard]] bool SetFaceByNumber(CharFormat& format, int number);

// The palette and letter colours; nullopt for the transparent 'n' / 'N'.
[[nodiscard]] std::optional<QColor> LetterColor(char code);

}  // namespace ui::qtf
