/*
 * Applies the entries of a skin to widgets. Nearly all appliers work alike: an empty key is
 * replaced by the name of the control type, an absent key ends the call with false, and then one
 * entry after another is read through the loader and handed to the control. The special appliers
 * build on the general ones, with ApplyCtrl at the bottom for position, visibility and frames.
 * Where two entries touch the same property the later call wins, so the order of the reads is part
 * of the behaviour.
 */
#include "skin/bind/ctrl_appliers.h"

#include "ui/ctrl_pos.h"

#include <QPalette>

#include <map>
#include <memory>

namespace skin {
namespace {

// Runs `fn` when the text at `key` is "invoke".
template <class F>
bool ReadAndInvokeFn(DataLoader& loader, const std::string& key, F&& fn) {
  // ReadAndInvoke wants an object and a member function, so the callable is wrapped in a local
  // struct. It holds only a reference, which is enough because `fn` outlives this call.
  struct Call {
    F& fn;
    void Run() { fn(); }
  } call{fn};
  return loader.ReadAndInvoke(key, call, &Call::Run);
}

// Maps one axis of a skin position to the matching ui::Pos call. The alignment names are those of
// the horizontal axis, so on the vertical one kLeft means top and kRight means bottom: kRight with
// a = 10 and b = 80 gives RightPos(10, 80) or BottomPos(10, 80).
void SetAxis(QWidget& w, const Logc& axis, bool horizontal) {
  ui::Pos pos(w);
  switch (axis.align) {
    case Logc::Align::kLeft:
      horizontal ? pos.LeftPos(axis.a, axis.b) : pos.TopPos(axis.a, axis.b);
      break;
    case Logc::Align::kRight:
      horizontal ? pos.RightPos(axis.a, axis.b) : pos.BottomPos(axis.a, axis.b);
      break;
    case Logc::Align::kSize:
      horizontal ? pos.HSizePos(axis.a, axis.b) : pos.VSizePos(axis.a, axis.b);
      break;
    case Logc::Align::kCenter:
      // The centre calls take the two numbers the other way round: a = 5 and b = 200 give
      // HCenterPos(200, 5).
      horizontal ? pos.HCenterPos(axis.b, axis.a) : pos.VCenterPos(axis.b, axis.a);
      break;
  }
}

// The frames the skin put on one widget, by index, and the empty ones filling the gaps
// before them. A child of the widget, so the frames die with it.
class SkinFrames : public QObject {
 public:
  // Finds the holder made by an earlier call, or makes one that the widget then owns. The class
  // has no meta-object of its own, so the object name is what tells the holder from other children
  // and must stay unique to it. Only direct children are searched, or the holder of a nested
  // widget could be taken for this one's.
  static SkinFrames& For(QWidget& widget) {
    auto* frames =
        widget.findChild<SkinFrames*>(QStringLiteral("skin_frames"), Qt::FindDirectChildrenOnly);
    return frames != nullptr ? *frames : *new SkinFrames(widget);
  }
  // Each frame sits behind a unique_ptr, so its address stays the same when others are added and
  // when a skin is applied again, which only assigns new content.
  ctrls::AFrame& At(int index) {
    std::unique_ptr<ctrls::AFrame>& frame = frames_[index];
    if (!frame) frame = std::make_unique<ctrls::AFrame>();
    return *frame;
  }

 private:
  explicit SkinFrames(QWidget& widget) : QObject(&widget) {
    setObjectName(QStringLiteral("skin_frames"));
  }
  std::map<int, std::unique_ptr<ctrls::AFrame>> frames_;
};

// Frames 0 to 3 are always tried, so a gap among them does not end the search; from 4 on the
// first missing index does.
void ApplyFrames(DataLoader& loader, const std::string& key, QWidget& ctrl) {
  // With only frame0 and frame2 in the skin, 1 and 3 are skipped and the missing 4 ends the loop;
  // a frame5 without a frame4 is not reached.
  for (int i = 0;; ++i) {
    const auto& entry = loader.Lookup(key + ".frame" + std::to_string(i), GetDefaultAFrame());
    if (entry.state != DataLoader::kFound) {
      if (i > 3) break;
      continue;
    }
    SkinFrames& frames = SkinFrames::For(ctrl);
    // Fills the indexes the widget does not have yet with blank frames. With one frame present and
    // i = 3, indexes 1 and 2 get blanks before frame 3 is set.
    for (int gap = ctrls::FrameCount(ctrl); gap < i; ++gap) {
      frames.At(gap) = ctrls::AFrame();
      ctrls::SetFrame(ctrl, gap, frames.At(gap));
    }
    frames.At(i) = ctrls::AFrame(entry.value);
    ctrls::SetFrame(ctrl, i, frames.At(i));
  }
}

void SetLabelAlign(QLabel& label, int align) {
  // The framework's codes: 1 left, 2 centre, 3 right (0 keeps the left default).
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (align == 2) horizontal = Qt::AlignHCenter;
  if (align == 3) horizontal = Qt::AlignRight;
  // Only the horizontal part is replaced; the vertical alignment the label already has is kept.
  // Codes other than 2 and 3 end up left.
  label.setAlignment(horizontal | (label.alignment() & Qt::AlignVertical_Mask));
}

bool HasPosMember(DataLoader& loader, const std::string& key) {
  return loader.Lookup(key + ".pos", DataLoader::FixedDefault<LogPos>()).state ==
             DataLoader::kFound ||
         loader.Lookup(key + ".posx", DataLoader::FixedDefault<Logc>()).state == DataLoader::kFound;
}

// The four caption buttons of a frame window; the window stops placing the boxes itself as
// soon as the skin places one.
template <class Window>
bool ApplyCaptionBoxes(DataLoader& loader, const std::string& key, Window& window) {
  bool found = false;
  const char* members[] = {".minbox", ".maxbox", ".restorebox", ".closebox"};
  auto boxes = window.boxes();
  // Names and boxes are paired by index, so boxes() has to return them in the order of `members`:
  // minimize, maximize, restore, close.
  for (int i = 0; i < 4; ++i) {
    const std::string box_key = key + members[i];
    found |= Apply(loader, box_key, *boxes[i]);
    // The flag is only cleared here and never set, so a skin that places no box leaves the
    // window's present choice alone.
    if (HasPosMember(loader, box_key)) window.place_boxes = false;
  }
  return found;
}

}  // namespace

// Built on first use and alive until the program ends, so a reference to it can be kept.
// ApplyFrames passes it to Lookup as the default value.
const skin::AFrame& GetDefaultAFrame() {
  static const skin::AFrame frame;
  return frame;
}

bool ApplyCtrl(DataLoader& l, const std::string& key, QWidget& c) {
  if (key.empty()) return ApplyCtrl(l, "Ctrl", c);
  if (!l.HasKey(key)) return false;
  bool found = false;
  // Both axes come from .pos first; .posx and .posy follow and can each override a single axis of
  // it.
  found |= l.ReadAndSet<LogPos>(key + ".pos", c, [](QWidget& w, const LogPos& p) {
    SetAxis(w, p.x, true);
    SetAxis(w, p.y, false);
  });
  found |=
      l.ReadAndSet<Logc>(key + ".posx", c, [](QWidget& w, const Logc& x) { SetAxis(w, x, true); });
  found |=
      l.ReadAndSet<Logc>(key + ".posy", c, [](QWidget& w, const Logc& y) { SetAxis(w, y, false); });
  // The meaning is turned round for Qt: a transparent control is one that does not fill its
  // background.
  found |= l.ReadAndSet<bool>(key + ".Transparent", c,
                              [](QWidget& w, bool on) { w.setAutoFillBackground(!on); });
  found |= l.ReadAndSet<bool>(key + ".IgnoreMouse", c, [](QWidget& w, bool on) {
    w.setAttribute(Qt::WA_TransparentForMouseEvents, on);
  });
  found |= l.ReadAndSet<bool>(key + ".Show", c, [](QWidget& w, bool on) { w.setVisible(on); });
  // Read after .Show, so a key that has both ends with the widget hidden.
  found |= l.ReadAndInvoke(key + ".Hide", c, &QWidget::hide);
  // Frames are not counted in the result: a key that holds nothing but frames gets them applied
  // and still returns false.
  ApplyFrames(l, key, c);
  return found;
}

bool ApplyStaticText(DataLoader& l, const std::string& key, QLabel& c) {
  // The name is settled before ApplyCtrl is called, so with an empty key the common entries too
  // are read under "StaticText", and "Ctrl" is not consulted. The other appliers that build on one
  // another do the same with their own names.
  if (key.empty()) return ApplyStaticText(l, "StaticText", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<QFont>(key + ".font", c, [](QLabel& t, const QFont& f) { t.setFont(f); });
  // Works on a copy of the label's palette, so that only the text colour changes and the other
  // roles stay.
  found |= l.ReadAndSet<QColor>(key + ".SetInk", c, [](QLabel& t, const QColor& ink) {
    QPalette palette = t.palette();
    palette.setColor(QPalette::WindowText, ink);
    t.setPalette(palette);
  });
  found |= l.ReadAndSet<int>(key + ".SetAlign", c, SetLabelAlign);
  // Texts of user and downloaded skins are never taken as markup.
  found |= l.ReadAndSet<std::string>(key + ".SetText", c, [](QLabel& t, const std::string& s) {
    // The format is set before the text, because a QLabel left to itself guesses from the content
    // whether it is rich text.
    t.setTextFormat(Qt::PlainText);
    t.setText(QString::fromStdString(s));
  });
  return found;
}

// Shared by ApplyButton and ApplyOption for font and label. An '&' in the label still marks a
// shortcut key, as in any QAbstractButton.
bool ApplyPusher(DataLoader& l, const std::string& key, QAbstractButton& c) {
  if (key.empty()) return ApplyPusher(l, "Pusher", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<QFont>(key + ".font", c,
                               [](QAbstractButton& b, const QFont& f) { b.setFont(f); });
  // The buttons paint their label as plain text.
  found |= l.ReadAndSet<std::string>(
      key + ".SetLabel", c,
      [](QAbstractButton& b, const std::string& s) { b.setText(QString::fromStdString(s)); });
  return found;
}

bool ApplyButton(DataLoader& l, const std::string& key, ctrls::Button& c) {
  if (key.empty()) return ApplyButton(l, "Button", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyPusher(l, key, c);
  // The style is read at the key itself, while the other entries are members below it.
  found |= l.ReadAndSet<ButtonStyle>(
      key, c, [](ctrls::Button& b, const ButtonStyle& s) { b.SetStyle(&s); });
  // Only the `image` member of the value that was read is passed on.
  found |= l.ReadAndSet<ui::SpotImage>(
      key + ".SetImage", c, [](ctrls::Button& b, const ui::SpotImage& i) { b.SetImage(i.image); });
  found |= l.ReadAndSet<ui::SpotImage>(
      key + ".SetMonoImage", c,
      [](ctrls::Button& b, const ui::SpotImage& i) { b.SetMonoImage(i.image); });
  // After the key's style, so that these override it.
  found |= ReadAndInvokeFn(l, key + ".AutoStyle", [&c] { c.AutoStyle(); });
  // The table holds functions rather than styles, so a style is fetched only when its member is
  // present. The rows are tried in order and none ends the loop: with .EdgeStyle and .ScrollStyle
  // both present, the scroll style is set last and stays.
  const std::pair<const char*, const ButtonStyle& (*)()> fixed_styles[] = {
      {".NormalStyle", &ButtonStyle::StyleNormal},
      {".EdgeStyle", &ButtonStyle::StyleEdge},
      {".LeftEdgeStyle", &ButtonStyle::StyleLeftEdge},
      {".ScrollStyle", &ButtonStyle::StyleScroll},
  };
  for (const auto& [member, style] : fixed_styles) {
    found |= ReadAndInvokeFn(l, key + member, [&c, style] { c.SetStyle(&style()); });
  }
  // Pointers to member functions, called on `c` in table order. Several of them may run for one
  // key; with .Ok and .Normal both present, Normal() is the last call.
  const std::pair<const char*, void (ctrls::Button::*)()> kinds[] = {
      {".Ok", &ctrls::Button::Ok},
      {".Cancel", &ctrls::Button::Cancel},
      {".Exit", &ctrls::Button::Exit},
      {".Normal", &ctrls::Button::Normal},
  };
  for (const auto& [member, make] : kinds) {
    found |= ReadAndInvokeFn(l, key + member, [&c, make] { (c.*make)(); });
  }
  return found;
}

bool ApplyAnimatePicButton(DataLoader& l, const std::string& key, ctrls::AnimatePicButton& c) {
  if (key.empty()) return ApplyAnimatePicButton(l, "AnimatePicButton", c);
  if (!l.HasKey(key)) return false;
  // This also reads the style at the key, but a fixed style may follow it there. With a style at
  // the key and .EdgeStyle both present, ApplyButton finishes with the edge style and the read
  // below puts the key's own back.
  bool found = ApplyButton(l, key, c);
  // The key's own style wins over the fixed styles the button applier set after it.
  found |= l.ReadAndSet<ButtonStyle>(
      key, c, [](ctrls::AnimatePicButton& b, const ButtonStyle& s) { b.SetStyle(&s); });
  return found;
}

bool ApplyCtrlsStaticText(DataLoader& l, const std::string& key, ctrls::StaticText& c) {
  if (key.empty()) return ApplyCtrlsStaticText(l, "StaticText", c);
  if (!l.HasKey(key)) return false;
  // Font, ink, alignment and text are applied first, the text style after them; both steps use the
  // same key.
  bool found = ApplyStaticText(l, key, c);
  found |= l.ReadAndSet<TextStyle>(
      key, c, [](ctrls::StaticText& t, const TextStyle& s) { t.SetStyle(&s); });
  return found;
}

// The plain pattern for a control with a style: the common entries through ApplyCtrl, then the
// style at the key itself. The appliers for tabs, scroll bar, multi-button, splitter, menu bar and
// tool bar follow it, each with its own style type.
bool ApplyProgressCtrl(DataLoader& l, const std::string& key, ctrls::ProgressCtrl& c) {
  if (key.empty()) return ApplyProgressCtrl(l, "ProgressCtrl", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<ProgressCtrlStyle>(
      key, c, [](ctrls::ProgressCtrl& p, const ProgressCtrlStyle& s) { p.SetStyle(&s); });
  return found;
}

// Based on ApplyPusher and not on ApplyButton, so an option takes .font and .SetLabel but none of
// the button's images, fixed styles or kinds.
bool ApplyOption(DataLoader& l, const std::string& key, ctrls::Option& c) {
  if (key.empty()) return ApplyOption(l, "Option", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyPusher(l, key, c);
  found |= l.ReadAndSet<OptionStyle>(
      key, c, [](ctrls::Option& o, const OptionStyle& s) { o.SetStyle(&s); });
  return found;
}

bool ApplyStaticRect(DataLoader& l, const std::string& key, ctrls::StaticRect& c) {
  if (key.empty()) return ApplyStaticRect(l, "StaticRect", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<ui::Look>(
      key + ".Background", c,
      [](ctrls::StaticRect& r, const ui::Look& look) { r.SetBackground(look); });
  // Read after .Background, so SetColor is the last call when the skin gives both.
  found |= l.ReadAndSet<QColor>(
      key + ".Color", c, [](ctrls::StaticRect& r, const QColor& color) { r.SetColor(color); });
  return found;
}

bool ApplyImageCtrl(DataLoader& l, const std::string& key, ctrls::ImageCtrl& c) {
  if (key.empty()) return ApplyImageCtrl(l, "ImageCtrl", c);
  if (!l.HasKey(key)) return false;
  // Position and frames come first; the picture is read from the same key and not from a member
  // below it.
  bool found = ApplyCtrl(l, key, c);
  // The node's own text is the picture.
  found |= l.ReadAndSet<ui::SpotImage>(
      key, c, [](ctrls::ImageCtrl& i, const ui::SpotImage& image) { i.SetImage(image.image); });
  return found;
}

bool ApplyTabsCtrl(DataLoader& l, const std::string& key, ctrls::TabsCtrl& c) {
  if (key.empty()) return ApplyTabsCtrl(l, "TabsCtrl", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<TabsCtrlStyle>(
      key, c, [](ctrls::TabsCtrl& t, const TabsCtrlStyle& s) { t.SetStyle(&s); });
  return found;
}

bool ApplyScrollBar(DataLoader& l, const std::string& key, ctrls::ScrollBar& c) {
  if (key.empty()) return ApplyScrollBar(l, "ScrollBar", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<ScrollBarStyle>(
      key, c, [](ctrls::ScrollBar& b, const ScrollBarStyle& s) { b.SetStyle(&s); });
  return found;
}

bool ApplyTreeCtrl(DataLoader& l, const std::string& key, ctrls::TreeCtrl& c) {
  if (key.empty()) return ApplyTreeCtrl(l, "TreeCtrl", c);
  if (!l.HasKey(key)) return false;
  using Tree = ctrls::TreeCtrl;
  bool found = ApplyCtrl(l, key, c);
  // The setters are passed as member functions and get the value as it was read. An entry such as
  // .NoRoot with a false value therefore means NoRoot(false), which is a call of its own and not
  // the same as leaving the entry out.
  found |= l.ReadAndSet<int>(key + ".LeftMargin", c, &Tree::SetLeftMargin);
  found |= l.ReadAndSet<bool>(key + ".NoBranch", c, &Tree::NoBranch);
  found |= l.ReadAndSet<bool>(key + ".NoFocus", c, &Tree::NoFocus);
  found |= l.ReadAndSet<bool>(key + ".WholeLineSelection", c, &Tree::WholeLineSelection);
  found |= l.ReadAndSet<bool>(key + ".NoDnDInsert", c, &Tree::NoDnDInsert);
  found |= l.ReadAndSet<bool>(key + ".NoDnDAutoOpen", c, &Tree::NoDnDAutoOpen);
  found |= l.ReadAndSet<bool>(key + ".NoCursor", c, &Tree::NoCursor);
  found |= l.ReadAndSet<bool>(key + ".NoRoot", c, &Tree::NoRoot);
  found |= l.ReadAndSet<int>(key + ".LevelCx", c, &Tree::LevelCx);
  found |= l.ReadAndSet<bool>(key + ".MultiSelect", c, &Tree::MultiSelect);
  found |= l.ReadAndSet<bool>(key + ".NoBackground", c, &Tree::NoBackground);
  found |= l.ReadAndSet<bool>(key + ".PopUpEx", c, &Tree::PopUpEx);
  // Has no bool of its own and runs only for the text "invoke". It comes after .PopUpEx, so it
  // decides when both are present.
  found |= ReadAndInvokeFn(l, key + ".NoPopUpEx", [&c] { c.PopUpEx(false); });
  found |= l.ReadAndSet<bool>(key + ".MouseMoveCursor", c, &Tree::MouseMoveCursor);
  found |= l.ReadAndSet<bool>(key + ".Accel", c, &Tree::Accel);
  return found;
}

bool ApplySwitch(DataLoader& l, const std::string& key, ctrls::Switch& c) {
  if (key.empty()) return ApplySwitch(l, "Switch", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<SwitchStyle>(
      key, c, [](ctrls::Switch& w, const SwitchStyle& s) { w.SetStyle(&s); });
  // Set after the style, so an explicit font is the last thing applied to the switch.
  found |= l.ReadAndSet<QFont>(key + ".SetFont", c, &ctrls::Switch::SetFont);
  return found;
}

bool ApplyEditField(DataLoader& l, const std::string& key, ctrls::EditField& c) {
  if (key.empty()) return ApplyEditField(l, "EditField", c);
  if (!l.HasKey(key)) return false;
  using Field = ctrls::EditField;
  // The common entries, then the style, then the text and the single settings. ApplyEditString
  // runs this whole sequence before its own two members.
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<EditFieldStyle>(
      key, c, [](Field& f, const EditFieldStyle& s) { f.SetStyle(&s); });
  // A skin's text is the value itself, never markup.
  found |= l.ReadAndSet<std::string>(key + ".SetText", c, [](Field& f, const std::string& s) {
    f.setText(QString::fromStdString(s));
  });
  found |= l.ReadAndSet<bool>(key + ".Password", c, &Field::Password);
  // A text field has no value format to apply, and its text is Unicode whatever the
  // character set: both members are read and change nothing.
  for (const char* member : {".AutoFormat", ".SetCharset"}) {
    // Only the state of the lookup is used, so a key with nothing but one of these members still
    // reports that something was found.
    found |= l.Lookup(key + member, DataLoader::FixedDefault<std::string>()).state ==
             DataLoader::kFound;
  }
  // A lambda and not a plain setter, because a repaint is requested along with the new font.
  found |= l.ReadAndSet<QFont>(key + ".SetFont", c, [](Field& f, const QFont& font) {
    f.setFont(font);
    f.update();
  });
  found |= l.ReadAndSet<bool>(key + ".ClickSelect", c, &Field::ClickSelect);
  found |= l.ReadAndSet<bool>(key + ".InitCaps", c, &Field::InitCaps);
  found |= l.ReadAndSet<int>(key + ".MaxChars", c, &Field::MaxChars);
  found |= l.ReadAndSet<int>(key + ".AutoSize", c, &Field::AutoSize);
  found |= l.ReadAndSet<bool>(key + ".NoBackground", c, &Field::NoBackground);
  found |= l.ReadAndSet<bool>(key + ".AlignRight", c, &Field::AlignRight);
  return found;
}

bool ApplyEditString(DataLoader& l, const std::string& key, ctrls::EditString& c) {
  if (key.empty()) return ApplyEditString(l, "EditString", c);
  if (!l.HasKey(key)) return false;
  // With an empty key the field entries are read under "EditString", so an "EditField" entry has
  // no part in it.
  bool found = ApplyEditField(l, key, c);
  found |= l.ReadAndSet<int>(key + ".MaxLen", c, &ctrls::EditString::MaxLen);
  found |= l.ReadAndSet<bool>(key + ".NotNull", c, &ctrls::EditString::NotNull);
  return found;
}

// Starts from ApplyCtrl and not from ApplyPusher, so .font and .SetLabel are not read for this
// control.
bool ApplyMultiButton(DataLoader& l, const std::string& key, ctrls::MultiButton& c) {
  if (key.empty()) return ApplyMultiButton(l, "MultiButton", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<MultiButtonStyle>(
      key, c, [](ctrls::MultiButton& b, const MultiButtonStyle& s) { b.SetStyle(&s); });
  return found;
}

bool ApplySplitterFrame(DataLoader& l, const std::string& key, ctrls::SplitterFrame& c) {
  if (key.empty()) return ApplySplitterFrame(l, "SplitterFrame", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<SplitterFrameStyle>(
      key, c, [](ctrls::SplitterFrame& f, const SplitterFrameStyle& s) { f.SetStyle(&s); });
  return found;
}

bool ApplyMenuBar(DataLoader& l, const std::string& key, ctrls::MenuBar& c) {
  if (key.empty()) return ApplyMenuBar(l, "MenuBar", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<MenuBarStyle>(
      key, c, [](ctrls::MenuBar& b, const MenuBarStyle& s) { b.SetStyle(&s); });
  return found;
}

bool ApplyToolBar(DataLoader& l, const std::string& key, ctrls::ToolBar& c) {
  if (key.empty()) return ApplyToolBar(l, "ToolBar", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  found |= l.ReadAndSet<ToolBarStyle>(
      key, c, [](ctrls::ToolBar& b, const ToolBarStyle& s) { b.SetStyle(&s); });
  return found;
}

// The one control applier that does not go through ApplyCtrl: position, visibility and frame
// entries below the key are not read, and the result depends on the style alone.
bool ApplyNcCtrlBase(DataLoader& l, const std::string& key, ctrls::NcCtrlBase& c) {
  if (key.empty()) return ApplyNcCtrlBase(l, "NcCtrlBase", c);
  if (!l.HasKey(key)) return false;
  return l.ReadAndSet<NcCtrlBaseStyle>(
      key, c, [](ctrls::NcCtrlBase& nc, const NcCtrlBaseStyle& s) { nc.SetStyle(&s); });
}

bool ApplyNcWindow(DataLoader& l, const std::string& key, ctrls::NcWindow& c) {
  if (key.empty()) return ApplyNcWindow(l, "NcWindow", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  // Each box is applied under a key of its own below the window's, for example "NcWindow.closebox"
  // when the key was empty.
  found |= ApplyCaptionBoxes(l, key, c);
  return found;
}

bool ApplyAnimateNcWindow(DataLoader& l, const std::string& key, ctrls::AnimateNcWindow& c) {
  if (key.empty()) return ApplyAnimateNcWindow(l, "AnimateNcWindow", c);
  if (!l.HasKey(key)) return false;
  bool found = ApplyCtrl(l, key, c);
  // The template asks of the window type only boxes() and place_boxes, which is why it serves both
  // kinds of window.
  found |= ApplyCaptionBoxes(l, key, c);
  return found;
}

// Works on a temporary of the skin's own type, filled with the present look and margins, so a part
// that Parse leaves alone keeps its value. The copy back happens only after Parse has succeeded;
// on failure `frame` is unchanged. There is no default name here: an empty key goes to Parse as it
// is.
bool ApplyActiveFrame(DataLoader& l, const std::string& key, ctrls::ActiveFrame& frame) {
  ActiveFrame read;
  read.look = frame.look;
  read.margin = frame.margins;
  if (!l.Parse(key, read)) return false;
  frame.look = read.look;
  frame.margins = read.margin;
  return true;
}

}  // namespace skin
