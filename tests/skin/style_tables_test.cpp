// Every key of the framework's style records reaches its own member: one node per style type
// sets each member (and one member of each nested record) to a value of its own.

#include "skin/data_loader.h"
#include "skin_test_support.h"

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using skin_test::MemoryLoader;

// The value of row n as the skin writes it and as the member reads back: colours, looks and
// images carry n as their blue channel, numbers are n, points and sizes (n, n + 100),
// rectangles (n, n + 1, n + 2, n + 3), flags true (every default is false).
std::string Blue(int n) {
  // Two hex digits hold values up to 255, so the row numbers of one style must not go beyond that.
  // Row 10 gives "#00000a".
  char text[16];
  std::snprintf(text, sizeof(text), "#0000%02x", n);
  return text;
}

// QColor::name() writes lower-case hex, as Blue() does, so the texts compare directly. An unset
// colour becomes "none", which no sample ever expects.
std::string Describe(const QColor& color) {
  return color.isValid() ? color.name().toStdString() : "none";
}
// One pixel is enough because the sample images are a single solid colour.
std::string Describe(const ui::SpotImage& image) {
  return image.IsEmpty() ? "none" : Describe(image.image.pixelColor(0, 0));
}
// A look is described by its colour if it has one, otherwise by its image. Both forms give the
// same kind of text.
std::string Describe(const ui::Look& look) {
  if (look.color() != nullptr) {
    return Describe(*look.color());
  }
  return look.image() != nullptr ? Describe(*look.image()) : "none";
}
std::string Describe(int value) { return std::to_string(value); }
std::string Describe(bool value) { return value ? "true" : "false"; }
std::string Describe(const QPoint& p) {
  return std::to_string(p.x()) + "," + std::to_string(p.y());
}
std::string Describe(const QSize& s) { return Describe(QPoint(s.width(), s.height())); }
// Uses the two corners, not width and height, since the skin text lists the four edges. For row 5
// this gives "5,6,7,8".
std::string Describe(const QRect& r) {
  return Describe(r.topLeft()) + "," + Describe(r.bottomRight());
}

// The two texts are kept apart because the skin's notation and the output of Describe() differ for
// images, points, sizes and rectangles.
struct Sample {
  std::string text;
  std::string expected;
};

template <class T>
Sample SampleOf(int n) {
  const std::string a = std::to_string(n);
  if constexpr (std::is_same_v<T, QColor> || std::is_same_v<T, ui::Look>) {
    return {Blue(n), Blue(n)};
  } else if constexpr (std::is_same_v<T, ui::SpotImage>) {
    // Puts the alpha first and then the colour: Blue(10) ends in "0a", so the text becomes
    // "#FF00000a", with alpha FF, red 00, green 00 and blue 0a.
    return {"#FF0000" + Blue(n).substr(5), Blue(n)};  // a solid image, opaque
  } else if constexpr (std::is_same_v<T, bool>) {
    return {"true", "true"};
  } else if constexpr (std::is_same_v<T, int>) {
    return {a, a};
  } else if constexpr (std::is_same_v<T, QPoint> || std::is_same_v<T, QSize>) {
    // The second number is 100 higher, so exchanged coordinates are noticed. Row 3 writes
    // "[3,103]" and expects "3,103".
    const std::string b = std::to_string(n + 100);
    return {"[" + a + "," + b + "]", a + "," + b};
  } else {
    // A member of some other type stops the build here, so a new type needs its own branch and a
    // matching Describe().
    static_assert(std::is_same_v<T, QRect>);
    std::string numbers = a;
    for (int i = 1; i < 4; ++i) {
      numbers += "," + std::to_string(n + i);
    }
    return {"[" + numbers + "]", numbers};
  }
}

// The rows of one style type: a member key, the text set there and the member it must reach.
template <class Style>
class Rows {
 public:
  // The reader returns text whatever the type of the member, which lets rows for colours, numbers
  // and rectangles share one list.
  struct Row {
    std::string key;
    Sample sample;
    std::function<std::string(const Style&)> read;
  };

  template <class T>
  Rows& operator()(const std::string& key, T Style::*member) {
    // The type comes from the member pointer, so callers need not name it. Returning the object
    // allows calls to be chained.
    return Add<T>(key, [member](const Style& s) { return s.*member; });
  }
  template <class T, size_t N>
  Rows& Array(const std::string& key, std::array<T, N> Style::*member) {
    for (size_t i = 0; i < N; ++i) {
      // Element i is stored under the key followed by its index, such as ".edge0" and ".edge1".
      // The lambda copies the index, since it runs long after the loop has ended.
      Add<T>(key + std::to_string(i), [member, i](const Style& s) { return (s.*member)[i]; });
    }
    return *this;
  }
  // A member of a nested record, read through `get`.
  template <class T>
  Rows& Add(const std::string& key, std::function<T(const Style&)> get) {
    // Numbers start at 1 and grow with each row, so a value is not the same as the common default
    // 0 and differs from those of other rows of its type. Inserting a row shifts the later numbers
    // without harm, as the text and the expected value come from the same one.
    rows_.push_back({key, SampleOf<T>(static_cast<int>(rows_.size()) + 1),
                     [get](const Style& s) { return Describe(get(s)); }});
    return *this;
  }

  // Reads the node "N" that sets every row and compares member by member.
  void Check() const {
    boost::property_tree::ptree tree;
    for (const Row& row : rows_) {
      // The dots in the key make levels in the tree: "N.font.Height" puts Height inside font
      // inside N.
      tree.put("N" + row.key, row.sample.text);
    }
    std::ostringstream info;
    // Writes the tree out as text, so that the values pass through the loader's own parser.
    boost::property_tree::write_info(info, tree);
    MemoryLoader loader(info.str());
    // All rows are read from one record, so a key that writes to a neighbour's member shows up as
    // a mismatch there.
    const Style& style = loader.Get<Style>("N", jwbase::DataLoader::FixedDefault<Style>());
    for (const Row& row : rows_) {
      EXPECT_EQ(row.read(style), row.sample.expected) << row.key;
    }
  }

 private:
  std::vector<Row> rows_;
};

TEST(StyleTables, EveryFrameworkStyleKeySetsItsOwnMember) {
  using namespace skin;
  // Rows take their numbers in the order they are added, and nothing is compared until Check()
  // runs. Check() therefore comes last for each style.
  Rows<EditFieldStyle> edit;
  edit(".paper", &EditFieldStyle::paper)(".disabled", &EditFieldStyle::disabled);
  edit(".focus", &EditFieldStyle::focus)(".invalid", &EditFieldStyle::invalid);
  edit(".text", &EditFieldStyle::text)(".textdisabled", &EditFieldStyle::textdisabled);
  edit(".selected", &EditFieldStyle::selected)(".selectedtext", &EditFieldStyle::selectedtext);
  edit.Array(".edge", &EditFieldStyle::edge)(".activeedge", &EditFieldStyle::activeedge);
  edit.Check();

  Rows<SeparatorCtrlStyle> separator;
  separator(".l1", &SeparatorCtrlStyle::l1)(".l2", &SeparatorCtrlStyle::l2).Check();

  Rows<MultiButtonStyle> multi;
  using MB = MultiButtonStyle;
  multi.Array(".edge", &MB::edge)(".activeedge", &MB::activeedge).Array(".look", &MB::look);
  multi.Array(".left", &MB::left).Array(".lmiddle", &MB::lmiddle).Array(".right", &MB::right);
  multi.Array(".rmiddle", &MB::rmiddle).Array(".simple", &MB::simple)(".border", &MB::border);
  multi.Array(".trivial", &MB::trivial)(".trivialborder", &MB::trivialborder);
  multi.Array(".monocolor", &MB::monocolor)(".text", &MB::text)(".paper", &MB::paper);
  multi(".pressoffset", &MB::pressoffset)(".sep1", &MB::sep1)(".sep2", &MB::sep2);
  multi(".sepm", &MB::sepm)(".stdwidth", &MB::stdwidth)(".trivialsep", &MB::trivialsep);
  multi(".usetrivial", &MB::usetrivial)(".margin", &MB::margin)(".overpaint", &MB::overpaint);
  multi(".loff", &MB::loff)(".roff", &MB::roff).Check();

  Rows<SwitchStyle> switches;
  switches.Array(".unpressed", &SwitchStyle::unpressed).Array(".pressed", &SwitchStyle::pressed);
  switches(".bg", &SwitchStyle::bg)(".linecy", &SwitchStyle::linecy).Check();

  Rows<SplitterFrameStyle> splitter;
  splitter.Array(".look", &SplitterFrameStyle::look).Check();

  Rows<ButtonStyle> button;
  using B = ButtonStyle;
  button.Array(".look", &B::look).Array(".monocolor", &B::monocolor);
  button.Array(".textcolor", &B::textcolor)(".pressoffset", &B::pressoffset);
  button(".focusmargin", &B::focusmargin)(".overpaint", &B::overpaint);
  // The font is no plain number, so its row goes through a function that reads back the pixel
  // size. The type has to be named, because it cannot be deduced from a lambda.
  button.Add<int>(".font.Height", [](const B& s) { return s.font.pixelSize(); });
  button(".ok", &B::ok)(".cancel", &B::cancel)(".exit", &B::exit);
  button(".transparent", &B::transparent)(".align", &B::align)(".valign", &B::valign).Check();

  Rows<ToolButtonStyle> tool;
  using TB = ToolButtonStyle;
  tool.Array(".look", &TB::look).Add<int>(".font.Height", [](const TB& s) {
    return s.font.pixelSize();
  });
  tool.Array(".textcolor", &TB::textcolor).Array(".light", &TB::light);
  tool.Array(".contrast", &TB::contrast).Array(".offset", &TB::offset).Check();

  Rows<MenuBarStyle> menu;
  using M = MenuBarStyle;
  menu(".item", &M::item).Array(".topitem", &M::topitem)(".topbar", &M::topbar);
  menu(".itemtext", &M::itemtext).Array(".topitemtext", &M::topitemtext);
  // One member of a nested record is enough to show that the record is read from its own node; the
  // separator style has its own table above.
  menu.Add<ui::Look>(".breaksep.l2", [](const M& s) { return s.breaksep.l2; });
  menu(".look", &M::look)(".arealook", &M::arealook)(".popupframe", &M::popupframe);
  menu(".popupbody", &M::popupbody)(".popupiconbar", &M::popupiconbar);
  menu.Add<ui::Look>(".separator.l1", [](const M& s) { return s.separator.l1; });
  menu(".maxiconsize", &M::maxiconsize)(".leftgap", &M::leftgap)(".textgap", &M::textgap);
  menu(".lsepm", &M::lsepm)(".rsepm", &M::rsepm)(".pullshift", &M::pullshift).Check();

  Rows<ToolBarStyle> toolbar;
  using T = ToolBarStyle;
  // The 3 in the key is the array index, so the value has to reach contrast[3] of the nested
  // button style.
  toolbar.Add<int>(".buttonstyle.contrast3", [](const T& s) { return s.buttonstyle.contrast[3]; });
  toolbar(".buttonminsize", &T::buttonminsize)(".maxiconsize", &T::maxiconsize);
  toolbar(".buttonkind", &T::buttonkind)(".look", &T::look)(".arealook", &T::arealook);
  toolbar.Add<ui::Look>(".breaksep.l1", [](const T& s) { return s.breaksep.l1; });
  toolbar.Add<ui::Look>(".separator.l2", [](const T& s) { return s.separator.l2; }).Check();

  Rows<ScrollBarStyle> scroll;
  using S = ScrollBarStyle;
  scroll(".barsize", &S::barsize)(".arrowsize", &S::arrowsize)(".thumbmin", &S::thumbmin);
  scroll(".overthumb", &S::overthumb)(".through", &S::through);
  scroll.Array(".vupper", &S::vupper).Array(".vthumb", &S::vthumb).Array(".vlower", &S::vlower);
  scroll.Array(".hupper", &S::hupper).Array(".hthumb", &S::hthumb).Array(".hlower", &S::hlower);
  // The eight arrows are records of the same type. A different margin in each shows whether two of
  // them were exchanged.
  for (const auto& [name, arrow] :
       std::vector<std::pair<std::string, ButtonStyle S::*>>{{".up", &S::up},
                                                             {".down", &S::down},
                                                             {".left", &S::left},
                                                             {".right", &S::right},
                                                             {".up2", &S::up2},
                                                             {".down2", &S::down2},
                                                             {".left2", &S::left2},
                                                             {".right2", &S::right2}}) {
    // Copies the member pointer, because the readers run in Check(), after this loop and its list
    // are gone.
    scroll.Add<int>(name + ".focusmargin", [arrow](const S& s) { return (s.*arrow).focusmargin; });
  }
  scroll(".isup2", &S::isup2)(".isdown2", &S::isdown2)(".isleft2", &S::isleft2);
  scroll(".isright2", &S::isright2).Check();
}

}  // namespace
