/*
 * Builds a two-column table from the user's block settings, a display name beside a check box,
 * under a switch between quiet and custom mode. The rows are made once, in the constructor; Load
 * and Store then pass over the same check boxes and the mode. The mode is spread over two boolean
 * settings, and the table takes input only in custom mode. A change of the mode or of a check box
 * is reported through Changed.
 */
#include "mainwnd/notify_config_panel.h"

#include "appdata/image_lists.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/scroll_bar.h"
#include "mainwnd/settings_layout.h"
#include "notify/notify_category.h"
#include "skin/bind/skin_items.h"
#include "ui/zoom.h"

#include <QHeaderView>
#include <QStringList>

#include <map>
#include <string>

namespace jwtalk {
namespace {

constexpr char kBlockPrefix[] = "notify.block-";
// Block settings that are no category of their own: they get no row.
constexpr const char* kNoRowKeys[] = {"notify.block-all", "notify.block-custom", "notify.block-app",
                                      "notify.block-friend"};

constexpr int kNameColumnWidth = 232;
constexpr int kRemindColumnWidth = 34;
constexpr int kRowPadding = 7;

// The page's separator: the stock picture's size in a colour of its own.
QImage SeparatorImage() {
  const QImage stock = appdata::ConfigRes().Get("label_image");
  // Without a stock picture the separator falls back to 10 by 1 pixels, so the image is never
  // null.
  QImage image(stock.isNull() ? QSize(10, 1) : stock.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(155, 179, 190));
  return image;
}

}  // namespace

NotifyConfigPanel::NotifyConfigPanel(UserConfigManager& user_config) : user_config_(user_config) {
  text_l4_.setText(SettingsText("Notification Settings"));
  // The Chinese texts hold a third line between the two modes ("block all notifications"),
  // which is no mode of this page: case 0 is the first line, case 1 the last.
  const QStringList modes = SettingsText("Quiet mode\nCustomize notifications").split('\n');
  notify_set_.Add(modes.front());
  notify_set_.Add(modes.back());
  skin::ApplySkin<ctrls::Switch>(&notify_set_, "Switch");

  notify_list_.setColumnCount(2);
  // The titles are never shown.
  notify_list_.setHorizontalHeaderLabels({QStringLiteral("类型"), QStringLiteral("是否提醒")});
  notify_list_.horizontalHeader()->hide();
  notify_list_.verticalHeader()->hide();
  notify_list_.setShowGrid(false);
  notify_list_.setColumnWidth(0, ui::Zx(kNameColumnWidth));
  notify_list_.setColumnWidth(1, ui::Zx(kRemindColumnWidth));
  notify_list_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height follows the font: a font 16 pixels high gives rows of 23.
  notify_list_.verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
  notify_list_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  notify_list_.setSelectionMode(QAbstractItemView::NoSelection);
  notify_list_.setFocusPolicy(Qt::NoFocus);
  notify_list_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  notify_list_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The table takes ownership of the bar when it is set, so nothing here deletes it.
  auto* bar = new ctrls::ScrollBar(Qt::Vertical, &notify_list_);
  notify_list_.setVerticalScrollBar(bar);
  skin::ApplySkin<ctrls::ScrollBar>(bar, "ScrollBar");
  AddRows();

  setAttribute(Qt::WA_TranslucentBackground);
  notify_set_.WhenAction = [this](int) { OnModeChanged(); };
  img_14_.SetImage(SeparatorImage());
}

NotifyConfigPanel::~NotifyConfigPanel() = default;

// Runs once, on an empty table. The map is sorted, so the rows stand in the order of their full
// keys, not of their display names.
void NotifyConfigPanel::AddRows() {
  std::map<std::string, std::string> entries;
  (void)user_config_.GetBranch(kBlockPrefix, entries);
  for (const char* key : kNoRowKeys) {
    // The entries are held under their full keys, so the short names have to go through MakeKey
    // before they can match.
    entries.erase(user_config_.MakeKey(key));
  }
  const std::map<std::string, std::string> categories = NotifyCategoryTable();
  // The check box of a row reads the setting itself; only its key counts here.
  for (const auto& entry : entries) {
    const std::string& full_key = entry.first;
    // The prefix is searched for rather than assumed at the start, as a full key may have
    // something before it. sizeof counts the closing zero, hence the -1: the prefix has 13
    // characters, so if it begins at position 5 the category begins at 18.
    const std::string category =
        full_key.substr(full_key.find(kBlockPrefix) + sizeof kBlockPrefix - 1);
    const auto name = categories.find(category);
    // A category without a display name gets no row, and its setting is neither shown nor stored
    // by this page.
    if (name == categories.end()) {
      continue;
    }
    const int row = notify_list_.rowCount();
    notify_list_.insertRow(row);
    notify_list_.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(name->second)));
    auto option = std::make_unique<ctrls::ConfigOptionN>();
    skin::ApplySkin<ctrls::Option>(option.get(), "Option");
    option->store = &jwbase::UserConfig();
    option->key = full_key;
    option->Load();
    // Hooked up after the first Load, so filling the box here cannot report a change.
    option->WhenChange = [this] { Changed(); };
    // The table becomes the check box's parent while rows_ keeps owning it. This holds because a
    // widget that is deleted first takes itself out of its parent, so the table does not delete it
    // again.
    notify_list_.setCellWidget(row, 1, option.get());
    // Each pass adds one table row and one entry, so an index means the same row in notify_list_
    // and in rows_. Code that adds, removes or sorts rows must keep the two in step.
    rows_.push_back(std::move(option));
  }
}

// A row out of range gives an empty name, whereas row_option throws for it.
QString NotifyConfigPanel::RowName(int row) const {
  const QTableWidgetItem* item = notify_list_.item(row, 0);
  return item != nullptr ? item->text() : QString();
}

void NotifyConfigPanel::resizeEvent(QResizeEvent* event) {
  ctrls::ConfigContainer::resizeEvent(event);
  PlaceSettingsCtrls({{&text_l4_, LeftWidth(8, 125), TopHeight(10, 19)},
                      {&img_14_, LeftRight(127, 25), TopHeight(10, 19)},
                      {&notify_set_, LeftWidth(35, 180), TopHeight(30, 62)},
                      {&notify_list_, LeftRight(55, 25), TopHeight(75, 138)}},
                     size());
}

void NotifyConfigPanel::EnableList() {
  notify_list_.setEnabled(notify_set_.index() == kCustomMode);
}

void NotifyConfigPanel::OnModeChanged() {
  Changed();
  EnableList();
}

void NotifyConfigPanel::Load() {
  ctrls::ConfigContainer::Load();
  for (const auto& row : rows_) {
    row->Load();
  }
  // Must come before EnableList, which reads the switch's index.
  LoadMode();
  Changed();  // showing this page makes Apply available
  EnableList();
}

void NotifyConfigPanel::LoadMode() {
  // Only the quiet setting is read: whenever it is off the page shows custom mode, whatever
  // notify.block-custom holds.
  notify_set_.SetIndex(user_config_.GetBool("quiet.enable") ? kQuietMode : kCustomMode);
}

void NotifyConfigPanel::Store() {
  ctrls::ConfigContainer::Store();
  // The check boxes are stored in quiet mode too, so the choices per category outlast a switch of
  // the mode.
  for (const auto& row : rows_) {
    row->Store();
  }
  StoreMode();
}

void NotifyConfigPanel::StoreMode() {
  // The setting to be cleared is written first, so the two are not both true between the writes.
  // With neither line chosen, both end up false.
  switch (notify_set_.index()) {
    case kQuietMode:
      user_config_.SetUserValue("notify.block-custom", false);
      user_config_.SetUserValue("quiet.enable", true);
      break;
    case kCustomMode:
      user_config_.SetUserValue("quiet.enable", false);
      user_config_.SetUserValue("notify.block-custom", true);
      break;
    default:
      user_config_.SetUserValue("quiet.enable", false);
      user_config_.SetUserValue("notify.block-custom", false);
      break;
  }
}

}  // namespace jwtalk
