/*
 * Decodes entities before it counts, so that one counts as the characters it stands for and no cut
 * falls inside it.
 */
#include "mainwnd/text_wrap.h"

#include "base/html_entities.h"

#include <QString>

namespace jwtalk {

namespace {

constexpr qsizetype kLineUnits = 30;

}  // namespace

std::string WrapTextLines(const std::string& text) {
  QString wide = QString::fromStdString(jwbase::DecodeHtmlEntitiesInString(text));
  wide.replace(QChar('\n'), QStringLiteral("  "));
  std::string out;
  qsizetype at = 0;
  // 65 units become pieces of 30, 30 and 5; with a high surrogate as the 30th unit, the first
  // piece has 29.
  while (at < wide.size()) {
    const qsizetype left = wide.size() - at;
    qsizetype units = std::min(kLineUnits, left);
    if (units == kLineUnits && left > kLineUnits && wide[at + units - 1].isHighSurrogate()) {
      --units;  // the pair goes whole onto the next line
    }
    out += wide.mid(at, units).toStdString();
    if (left > kLineUnits) {
      out += "\n";
    }
    at += units;
  }
  return out;
}

}  // namespace jwtalk
