// The member readers of composite values: fonts and the style records of the framework's and
// of the control library's controls. Each member is a lookup of its own kind through its
// own cache, so every member follows references by itself.

#include "skin/data_loader.h"
#include "skin/font_faces.h"

#include <QFontMetrics>

#include <algorithm>
#include <string>
#include <string_view>

namespace jwbase {

namespace {

// Reads the members of one composite at `key` and remembers whether any was found.
class Members {
 public:
  Members(DataLoader& loader, const std::string& key) : loader_(loader), key_(key) {}

  template <class T>
  Members& operator()(std::string_view name, T& member) {
    // The name is appended to the composite's key, so ".l1" under "Style" is read at "Style.l1".
    // The or-assignment does not short-circuit: with || a first hit would skip the members after
    // it.
    found_ |= loader_.ReadMember(key_ + std::string(name), member);
    return *this;
  }
  // ".look0", ".look1", ... into the elements of `members`.
  template <class T, size_t N>
  Members& Array(std::string_view name, std::array<T, N>& members) {
    // The array's own length decides how many entries are read: two elements named ".look" are
    // read at ".look0" and ".look1", and a ".look2" in the skin is ignored. A missing entry does
    // not end the loop.
    for (size_t i = 0; i < N; ++i) {
      (*this)(std::string(name) + std::to_string(i), members[i]);
    }
    return *this;
  }
  // T is the kind of value the skin holds, not a part of QFont, which has no fields to read into:
  // the value is read as T and the setter applies it to the font.
  template <class T, class Setter>
  Members& Set(std::string_view name, QFont& font, Setter setter) {
    found_ |= loader_.ReadAndSet<T>(key_ + std::string(name), font, setter);
    return *this;
  }
  [[nodiscard]] bool found() const { return found_; }

 private:
  DataLoader& loader_;
  // A reference, not a copy: the key has to outlive this object, as the local node in
  // ReadComposite does.
  const std::string& key_;
  bool found_ = false;
};

// The empty key stands for the top-level node named after the type; a composite whose node
// is missing is not read at all.
template <class Read>
bool ReadComposite(DataLoader& loader, const std::string& key, const char* type_node, Read&& read) {
  // With an empty key and the type node "Font", the members are read at "Font.Face", "Font.Height"
  // and so on.
  const std::string node = key.empty() ? std::string(type_node) : key;
  if (!loader.HasKey(node)) {
    return false;
  }
  Members members(loader, node);
  read(members);
  // A node that exists but yields none of its members counts as not read, just like a missing one.
  return members.found();
}

// The style strategy is a set of bits in one value. Only the given bit is switched, so
// .NonAntiAliased and .TrueTypeOnly can both hold, and turning one off leaves the other alone.
void SetStrategy(QFont& font, QFont::StyleStrategy flag, bool on) {
  const int strategy = font.styleStrategy();
  font.setStyleStrategy(static_cast<QFont::StyleStrategy>(on ? strategy | flag : strategy & ~flag));
}

// The framework's font width is the average character width in pixels (0: the face's own);
// Qt stretches instead.
void SetWidth(QFont& font, int width) {
  // The stretch goes back to 100 percent before measuring; otherwise the average width below would
  // already include an earlier stretch and the new percentage would be wrong. For a width of 0 or
  // less this reset is the whole result.
  font.setStretch(QFont::Unstretched);
  if (width <= 0) {
    return;
  }
  const int natural = QFontMetrics(font).averageCharWidth();
  if (natural > 0) {
    // The stretch is a percentage of the natural width: 9 wanted over 6 natural gives 150, and 5
    // over 7 gives 71 because the division drops the fraction. The clamp keeps the result in the
    // range QFont accepts, so a quotient of 0 becomes 1.
    font.setStretch(std::clamp(100 * width / natural, 1, 4000));
  }
}

}  // namespace

bool DataLoader::ParseFont(const std::string& key, QFont& out) {
  return ReadComposite(*this, key, "Font", [&](Members& m) {
    // The order matters, as all setters work on the same font. .Width follows .Face and .Height
    // because SetWidth measures the font as it stands at that moment, and .FaceName comes last so
    // that a non-empty name replaces the family chosen by the face number.
    m.Set<int>(".Face", out, [](QFont& f, int face) { f.setFamily(skin::FaceFamily(face)); })
        .Set<int>(".Height", out,
                  [](QFont& f, int height) {
                    // QFont needs a pixel size above zero; for 0 or a negative height the font
                    // keeps the size it had.
                    if (height > 0) {
                      f.setPixelSize(height);
                    }
                  })
        .Set<int>(".Width", out, SetWidth)
        .Set<bool>(".Bold", out, [](QFont& f, bool on) { f.setBold(on); })
        .Set<bool>(".Italic", out, [](QFont& f, bool on) { f.setItalic(on); })
        .Set<bool>(".Underline", out, [](QFont& f, bool on) { f.setUnderline(on); })
        .Set<bool>(".Strikeout", out, [](QFont& f, bool on) { f.setStrikeOut(on); })
        .Set<bool>(".NonAntiAliased", out,
                   [](QFont& f, bool on) { SetStrategy(f, QFont::NoAntialias, on); })
        .Set<bool>(".TrueTypeOnly", out,
                   [](QFont& f, bool on) { SetStrategy(f, QFont::ForceOutline, on); })
        .Set<QString>(".FaceName", out, [](QFont& f, const QString& name) {
          if (!name.isEmpty()) {
            f.setFamily(name);
          }
        });
  });
}

bool DataLoader::ParseEditFieldStyle(const std::string& key, skin::EditFieldStyle& out) {
  // An empty key falls back to "Style" here and in most readers below, so those types share one
  // top-level node; TextStyle, AFrame and ActiveFrame have nodes of their own.
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".paper", out.paper)(".disabled", out.disabled)(".focus", out.focus)(".invalid", out.invalid)(
        ".text", out.text)(".textdisabled", out.textdisabled)(".selected", out.selected)(
        ".selectedtext", out.selectedtext);
    // .edge is read from .edge0 upwards, while .activeedge is a single value under its bare name.
    m.Array(".edge", out.edge)(".activeedge", out.activeedge);
  });
}

bool DataLoader::ParseSeparatorCtrlStyle(const std::string& key, skin::SeparatorCtrlStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) { m(".l1", out.l1)(".l2", out.l2); });
}

bool DataLoader::ParseMultiButtonStyle(const std::string& key, skin::MultiButtonStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m.Array(".edge", out.edge)(".activeedge", out.activeedge);
    m.Array(".look", out.look).Array(".left", out.left).Array(".lmiddle", out.lmiddle);
    m.Array(".right", out.right).Array(".rmiddle", out.rmiddle).Array(".simple", out.simple);
    m(".border", out.border).Array(".trivial", out.trivial)(".trivialborder", out.trivialborder);
    m.Array(".monocolor", out.monocolor)(".text", out.text)(".paper", out.paper);
    // The digits in sep1 and sep2 belong to the names of two separate fields. Array would not fit
    // them, since it starts at 0.
    m(".pressoffset", out.pressoffset)(".sep1", out.sep1)(".sep2", out.sep2);
    m(".sepm", out.sepm)(".stdwidth", out.stdwidth)(".trivialsep", out.trivialsep);
    m(".usetrivial", out.usetrivial)(".margin", out.margin)(".overpaint", out.overpaint);
    m(".loff", out.loff)(".roff", out.roff);
  });
}

bool DataLoader::ParseSwitchStyle(const std::string& key, skin::SwitchStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m.Array(".unpressed", out.unpressed).Array(".pressed", out.pressed);
    m(".bg", out.bg)(".linecy", out.linecy);
  });
}

bool DataLoader::ParseSplitterFrameStyle(const std::string& key, skin::SplitterFrameStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) { m.Array(".look", out.look); });
}

bool DataLoader::ParseButtonStyle(const std::string& key, skin::ButtonStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m.Array(".look", out.look).Array(".monocolor", out.monocolor);
    m.Array(".textcolor", out.textcolor)(".pressoffset", out.pressoffset);
    m(".focusmargin", out.focusmargin)(".overpaint", out.overpaint)(".font", out.font);
    m(".ok", out.ok)(".cancel", out.cancel)(".exit", out.exit)(".transparent", out.transparent);
    m(".align", out.align)(".valign", out.valign);
  });
}

bool DataLoader::ParseToolButtonStyle(const std::string& key, skin::ToolButtonStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m.Array(".look", out.look)(".font", out.font).Array(".textcolor", out.textcolor);
    m.Array(".light", out.light).Array(".contrast", out.contrast).Array(".offset", out.offset);
  });
}

bool DataLoader::ParseMenuBarStyle(const std::string& key, skin::MenuBarStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".item", out.item).Array(".topitem", out.topitem)(".topbar", out.topbar);
    m(".itemtext", out.itemtext).Array(".topitemtext", out.topitemtext);
    m(".breaksep", out.breaksep)(".look", out.look)(".arealook", out.arealook);
    m(".popupframe", out.popupframe)(".popupbody", out.popupbody);
    m(".popupiconbar", out.popupiconbar)(".separator", out.separator);
    m(".maxiconsize", out.maxiconsize)(".leftgap", out.leftgap)(".textgap", out.textgap);
    m(".lsepm", out.lsepm)(".rsepm", out.rsepm)(".pullshift", out.pullshift);
  });
}

bool DataLoader::ParseToolBarStyle(const std::string& key, skin::ToolBarStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".buttonstyle", out.buttonstyle)(".buttonminsize", out.buttonminsize);
    m(".maxiconsize", out.maxiconsize)(".buttonkind", out.buttonkind)(".look", out.look);
    m(".arealook", out.arealook)(".breaksep", out.breaksep)(".separator", out.separator);
  });
}

bool DataLoader::ParseScrollBarStyle(const std::string& key, skin::ScrollBarStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".barsize", out.barsize)(".arrowsize", out.arrowsize)(".thumbmin", out.thumbmin);
    m(".overthumb", out.overthumb)(".through", out.through);
    m.Array(".vupper", out.vupper).Array(".vthumb", out.vthumb).Array(".vlower", out.vlower);
    m.Array(".hupper", out.hupper).Array(".hthumb", out.hthumb).Array(".hlower", out.hlower);
    m(".up", out.up)(".down", out.down)(".left", out.left)(".right", out.right);
    // Reading .up2 does not set isup2, nor the reverse: each is looked up by itself, so a skin has
    // to write both to have both set.
    m(".up2", out.up2)(".down2", out.down2)(".left2", out.left2)(".right2", out.right2);
    m(".isup2", out.isup2)(".isdown2", out.isdown2)(".isleft2", out.isleft2);
    m(".isright2", out.isright2);
  });
}

bool DataLoader::ParseTextStyle(const std::string& key, skin::TextStyle& out) {
  return ReadComposite(*this, key, "TextStyle",
                       [&](Members& m) { m(".normal", out.normal)(".disabled", out.disabled); });
}

bool DataLoader::ParseProgressCtrlStyle(const std::string& key, skin::ProgressCtrlStyle& out) {
  return ReadComposite(*this, key, "Style",
                       [&](Members& m) { m(".bg", out.bg)(".block", out.block); });
}

bool DataLoader::ParseAFrame(const std::string& key, skin::AFrame& out) {
  // The frame's look is the frame node's own text.
  return ReadComposite(*this, key, "AFrame", [&](Members& m) {
    // The empty name appends nothing, so for an empty key the look is read at "AFrame" itself and
    // the margin at "AFrame.margin".
    m("", out.look)(".margin", out.margin)(".edgepaint", out.edgepaint);
  });
}

bool DataLoader::ParseActiveFrame(const std::string& key, skin::ActiveFrame& out) {
  return ReadComposite(*this, key, "ActiveFrame",
                       [&](Members& m) { m.Array(".look", out.look)(".margin", out.margin); });
}

bool DataLoader::ParseNcCtrlBaseStyle(const std::string& key, skin::NcCtrlBaseStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".has_nc", out.has_nc)(".can_drag", out.can_drag)(".shadow", out.shadow)(".bg", out.bg);
    m(".bg_nofocus", out.bg_nofocus)(".mask", out.mask)(".title_height", out.title_height);
    // The borders are a rectangle whose coordinates hold one thickness per side: 3, 3, 3, 3 means
    // three pixels on every side, not a region of the window.
    m(".size_grip", out.size_grip)(".borders", out.borders)(".logo", out.logo);
    m(".logo_nofocus", out.logo_nofocus)(".logo_pos", out.logo_pos);
    m(".title_color", out.title_color)(".title_color_nofocus", out.title_color_nofocus);
    m(".title_pos", out.title_pos)(".title_shadow", out.title_shadow);
    m(".title_shadow_color", out.title_shadow_color)(".font", out.font);
    m(".displaytype", out.displaytype);
  });
}

bool DataLoader::ParseOptionStyle(const std::string& key, skin::OptionStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".text", out.text).Array(".unselected", out.unselected).Array(".selected", out.selected);
    // The digit is part of the array's name and the index follows it, so element 0 of switch0 is
    // read at ".switch00" and element 1 of switch1 at ".switch11".
    m.Array(".complex", out.complex).Array(".switch0", out.switch0).Array(".switch1", out.switch1);
  });
}

bool DataLoader::ParseTabsCtrlStyle(const std::string& key, skin::TabsCtrlStyle& out) {
  return ReadComposite(*this, key, "Style", [&](Members& m) {
    m(".hide_outside_tab", out.hide_outside_tab)(".dir", out.dir);
    m(".opposite_heading", out.opposite_heading)(".different_width", out.different_width);
    // The margins are rectangles with one distance per side: for tabs_margin the numbers 36, 0,
    // 36, 0 keep 36 pixels free at each end of the row. Negative distances, such as the default -8
    // of tab_margin, make neighbouring tabs overlap.
    m(".tab_sel_margin", out.tab_sel_margin)(".tab_margin", out.tab_margin);
    m(".tabs_margin", out.tabs_margin)(".view_margin", out.view_margin);
    m(".tabs_height", out.tabs_height)(".tab_max_size", out.tab_max_size);
    m(".tab_min_size", out.tab_min_size)(".tabs_bg", out.tabs_bg)(".view_bg", out.view_bg);
    // .normal and .selected are whole button styles with members of their own: the first look of
    // the current tab is at "Style.selected.look0". The positions split further, into
    // ".prev_pos.x" and ".prev_pos.y".
    m(".normal", out.normal)(".selected", out.selected)(".prev_pos", out.prev_pos);
    m(".next_pos", out.next_pos)(".prev", out.prev)(".next", out.next);
  });
}

}  // namespace jwbase
