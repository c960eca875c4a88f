#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <memory>
#include <variant>

namespace ui {

// An image with the two points that split it for stretching: the hot spot ends the fixed
// top-left border, the second spot starts the fixed bottom-right one. Both (0, 0) when the
// image has none. Value type; UI thread.
struct SpotImage {
  QImage image;  // Format_ARGB32_Premultiplied, or null for the empty image
  QPoint hot_spot{0, 0};
  QPoint second_spot{0, 0};

  [[nodiscard]] bool IsEmpty() const { return image.isNull(); }
  friend bool operator==(const SpotImage& a, const SpotImage& b) {
    return a.hot_spot == b.hot_spot && a.second_spot == b.second_spot && a.image == b.image;
  }
};

// What a control paints for one of its parts or states: nothing, a solid colour, an image
// with its spots, or a look with an image drawn over it at (0, 0). Value type; UI thread.
class Look {
 public:
  struct Composed {
    std::shared_ptr<const Look> base;
    SpotImage over;
    friend bool operator==(const Composed& a, const Composed& b);
  };

  Look() = default;  // the null look: paints nothing
  explicit Look(const QColor& color) : value_(color) {}
  explicit Look(const SpotImage& image) : value_(image) {}
  // `base` with `over` drawn on top of it.
  [[nodiscard]] static Look With(const Look& base, const SpotImage& over);

  [[nodiscard]] bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  [[nodiscard]] const QColor* color() const { return std::get_if<QColor>(&value_); }
  [[nodiscard]] const SpotImage* image() const { return std::get_if<SpotImage>(&value_); }
  [[nodiscard]] const Composed* composed() const { return std::get_if<Composed>(&value_); }

  friend bool operator==(const Look& a, const Look& b) = default;

 private:
  std::variant<std::monostate, QColor, SpotImage, Composed> value_;
};

}  // namespace ui
