/*
 * Builds composed looks and compares them by content through the shared base, not by pointer.
 */
#include "ui/look.h"

namespace ui {

Look Look::With(const Look& base, const SpotImage& over) {
  Look look;
  look.value_ = Composed{std::make_shared<const Look>(base), over};
  return look;
}

bool operator==(const Look::Composed& a, const Look::Composed& b) {
  return a.over == b.over && *a.base == *b.base;
}

}  // namespace ui
