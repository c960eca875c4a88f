/*
 * Exercises the map that remembers which skin key an object was bound to, and the passes that go
 * through it when the skin changes. A test loads a skin text, binds controls by key, then loads
 * another text or runs a reapply pass and reads the labels to see which key took effect. The map
 * is shared by the whole process, so the fixture empties it around each test. Bindings made while
 * an object lives must also vanish with it, which the destruction tests check by counting what the
 * map still holds.
 */
#include "skin/bind/skin_items.h"

#include "ctrls/skin_binder.h"
#include "skin/skin_loading.h"
#include "support/qt_widget_app.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>
#include <typeinfo>
#include <vector>

namespace {

using skin::ApplySkin;
using skin::GetSkinItemKey;
using skin::GetSkinItemMap;

class SkinItemsTest : public ::testing::Test {
 protected:
  // The application object comes first because the tests create QWidgets, which cannot exist
  // without one. The bindings are installed again for each test, since one of the tests sets the
  // part-destroyed hook to null.
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    skin::InstallSkinBindings();
    GetSkinItemMap().clear();
  }
  void TearDown() override { GetSkinItemMap().clear(); }

  // A failed ASSERT_TRUE returns from Load only, so the calling test is marked as failed but still
  // runs on.
  static void Load(const std::string& info) { ASSERT_TRUE(skin::LoadSkinFromText(info, {})); }
  // One address may own several entries: none for an unrecorded control, one for a plain control
  // and two for a frame window.
  static size_t RecordsOf(const void* address) { return GetSkinItemMap().count(address); }
};

// Two skins giving each key a different label, so the label shows which key was applied last
// and by which skin.
constexpr char kSkinOne[] =
    "a { SetLabel a1 }\nb { SetLabel b1 }\n"
    "nc { SetLabel nc1\n nocolorize-item true }\n"
    "Button { SetLabel default1 }\n";
// The nc node keeps its flag in both skins, so a label still reading nc1 after this load shows
// that no pass reapplied nc.
constexpr char kSkinTwo[] =
    "a { SetLabel a2 }\nb { SetLabel b2 }\n"
    "nc { SetLabel nc2\n nocolorize-item true }\n"
    "Button { SetLabel default2 }\n";

TEST_F(SkinItemsTest, BindingRulesAcrossSkinLoads) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // bound one after the other
    QString after_bind;
    QString after_reload;
    // An empty key is expected both for an object without a record and for one bound with the
    // empty key; the records count tells the two apart.
    std::string recorded_key;
    size_t records;
  };
  // In the second row "a" sets a1 and is recorded, then "nc" sets nc1 but leaves that record
  // alone. The next load reapplies the recorded "a", so the label becomes a2 and not nc2.
  const Case cases[] = {
      {"a re-bind replaces the record", {"a", "b"}, "b1", "b2", "b", 1},
      {"a no-colourise re-bind keeps the earlier record", {"a", "nc"}, "nc1", "a2", "a", 1},
      {"a no-colourise key alone is never recorded", {"nc"}, "nc1", "nc1", "", 0},
      {"the empty key applies the type's node", {""}, "default1", "default2", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the second skin loaded, so the first has to be put back before
    // binding.
    Load(kSkinOne);
    ctrls::Button button;
    for (const std::string& key : c.keys) ApplySkin<ctrls::Button>(&button, key);
    EXPECT_EQ(button.text(), c.after_bind);
    Load(kSkinTwo);
    EXPECT_EQ(button.text(), c.after_reload);
    EXPECT_EQ(GetSkinItemKey(&button), c.recorded_key);
    EXPECT_EQ(RecordsOf(&button), c.records);
  }
}

// Both later calls must leave no trace: a Button is not an Option, and a null object has nothing
// to bind. The size check covers the whole map, so a record filed under the null address would
// show up too.
TEST_F(SkinItemsTest, WrongTypeChangesNothing) {
  Load(kSkinOne);
  ctrls::Button button;
  ApplySkin<ctrls::Button>(&button, "a");
  ApplySkin<ctrls::Option>(&button, "b");
  ApplySkin<ctrls::ProgressCtrl>(nullptr, "b");
  EXPECT_EQ(button.text(), "a1");
  EXPECT_EQ(GetSkinItemKey(&button), "a");
  EXPECT_EQ(GetSkinItemMap().size(), 1u);
}

TEST_F(SkinItemsTest, FrameWindowHasWindowThenFrameRecord) {
  Load("win { has_nc false\n title_height 30\n closebox { SetLabel x } }\n");
  ctrls::NcWindow window;
  skin::SetSkin<ctrls::NcWindow>(&window, "win");
  skin::SetSkin<ctrls::AnimateNcWindow>(&window, "win");  // not an animated window: ignored
  // The map compares raw addresses, and an object with several bases can have a different address
  // for each of them, so the pointer is converted to QWidget first.
  auto [first, last] = GetSkinItemMap().equal_range(static_cast<QWidget*>(&window));
  std::vector<const std::type_info*> types;
  // typeid on the dereferenced item gives its dynamic type. The types are compared by position, so
  // the order of the two records is checked along with their number.
  for (auto it = first; it != last; ++it) types.push_back(&typeid(*it->second.item));
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(*types[0], typeid(skin::SkinItem::ACtrl<ctrls::NcWindow>));
  EXPECT_EQ(*types[1], typeid(skin::SkinItem::ACtrl<ctrls::NcCtrlBase>));
  EXPECT_EQ(window.close_box.text(), "x");
  EXPECT_EQ(window.nc_style()->title_height, 30);
  // Binding again replaces both.
  skin::SetSkin<ctrls::NcWindow>(&window, "win");
  EXPECT_EQ(RecordsOf(static_cast<QWidget*>(&window)), 2u);
}

// Each of the 100 widgets is offered all four bindings, but only the one for its own type is
// recorded, which gives 100 entries. The animated window adds two, the frame one and the menu
// window one, 104 in all.
TEST_F(SkinItemsTest, DestroyedObjectsAreForgotten) {
  Load(kSkinOne);
  std::vector<std::unique_ptr<QWidget>> widgets;
  for (int i = 0; i < 100; ++i) {
    switch (i % 4) {
      case 0: widgets.push_back(std::make_unique<ctrls::Button>()); break;
      case 1: widgets.push_back(std::make_unique<ctrls::Option>()); break;
      case 2: widgets.push_back(std::make_unique<ctrls::StaticText>()); break;
      default: widgets.push_back(std::make_unique<ctrls::ProgressCtrl>()); break;
    }
  }
  for (auto& w : widgets) {
    ApplySkin<ctrls::Button>(w.get(), "a");
    ApplySkin<ctrls::Option>(w.get(), "a");
    ApplySkin<ctrls::StaticText>(w.get(), "a");
    ApplySkin<ctrls::ProgressCtrl>(w.get(), "a");
  }
  auto window = std::make_unique<ctrls::AnimateNcWindow>();
  skin::SetSkin<ctrls::AnimateNcWindow>(window.get(), "a");
  auto frame = std::make_unique<ctrls::ActiveFrame>();
  skin::SetSkinActiveFrame(*frame, "a");
  auto menu_window = std::make_unique<ctrls::NcWindow>();
  skin::SetSkinOperateMenu(*menu_window, "a");
  EXPECT_EQ(GetSkinItemMap().size(), 100u + 2u + 1u + 1u);
  widgets.clear();
  window.reset();
  frame.reset();
  menu_window.reset();
  EXPECT_TRUE(GetSkinItemMap().empty());
  Load(kSkinTwo);  // under ASan a pass reaching a freed object fails here
}

// A frame or menu part bound before anything installed the bindings (a panel built before the
// first skin load) is still forgotten when it dies; a later load must not reach it.
TEST_F(SkinItemsTest, PartsBoundBeforeTheBindingsAreInstalledAreForgotten) {
  Load(kSkinOne);
  ctrls::InstallPartDestroyedHook(nullptr);  // as in a process that has not installed them yet
  auto frame = std::make_unique<ctrls::ActiveFrame>();
  skin::SetSkinActiveFrame(*frame, "a");
  auto menu_window = std::make_unique<ctrls::NcWindow>();
  skin::SetSkinOperateMenu(*menu_window, "a");
  // Proves that both parts were recorded; without it the empty map below would say nothing about
  // forgetting them.
  ASSERT_EQ(GetSkinItemMap().size(), 2u);
  frame.reset();
  menu_window.reset();
  EXPECT_TRUE(GetSkinItemMap().empty());
  Load(kSkinTwo);  // under ASan a pass reaching the freed frame fails here
}

TEST_F(SkinItemsTest, ColourPassesSelectByFlag) {
  Load("plain { SetText p1 }\nflagged { SetText f1 }\nanim { SetText a1 }\n");
  ctrls::StaticText plain, flagged, anim;
  ApplySkin<ctrls::StaticText>(&plain, "plain");
  ApplySkin<ctrls::StaticText>(&flagged, "flagged");
  ApplySkin<ctrls::StaticText>(&anim, "anim");
  // The next skin marks the keys; the store is replaced without the full pass.
  std::istringstream next(
      "plain { SetText p2 }\nflagged { SetText f2\n nocolorize-item true }\n"
      "anim { SetText a2\n animate-colorize true }\n");
  // Feeding the loader directly swaps the text without reapplying anything. Marking the entries
  // stale makes later reads see the new text, while the labels keep their old one until a pass
  // reaches them.
  ASSERT_TRUE(jwbase::GetDataLoader().LoadFromStream(next));
  jwbase::GetDataLoader().MarkAllStale();
  skin::ReapplyAnimateColorizeSkinItems();
  EXPECT_EQ(plain.text(), "p1");
  EXPECT_EQ(flagged.text(), "f1");
  EXPECT_EQ(anim.text(), "a2");
  // "flagged" has a record because its key carried no flag when it was bound. The pass reads the
  // flag from the new skin and skips it, so f1 stays until the full pass below.
  skin::ReapplyColorizableSkinItems();
  EXPECT_EQ(plain.text(), "p2");
  EXPECT_EQ(flagged.text(), "f1");
  skin::ReapplySkinItems();
  EXPECT_EQ(flagged.text(), "f2");
}

TEST_F(SkinItemsTest, ControlLibraryBindsThroughTheInstalledBinder) {
  Load("prompt_button { SetLabel OK }\nOption { SetLabel remember }\n");
  ctrls::Button button;
  ctrls::AnimatePicButton animated;  // as a prompt makes its buttons
  ctrls::Option option;
  ctrls::ApplyButtonSkin(button, "prompt_button");
  ctrls::ApplyButtonSkin(animated, "prompt_button");
  // With an empty key the label comes from the node named after the type, here Option.
  ctrls::BindOptionSkin(option, "");
  EXPECT_EQ(button.text(), "OK");
  EXPECT_EQ(animated.text(), "OK");
  EXPECT_EQ(option.text(), "remember");
  EXPECT_EQ(GetSkinItemKey(&button), "prompt_button");
  EXPECT_EQ(GetSkinItemKey(&animated), "prompt_button");
}

}  // namespace
