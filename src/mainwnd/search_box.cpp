/*
 * Ties a search box to its clear button, its statistic and the list under it. SetUpSearchBox
 * connects nothing to the box's text, so the button follows the text only when SyncClearButton is
 * called after a change.
 */
#include "mainwnd/search_box.h"

#include "appdata/translation_catalogue.h"
#include "config/stat_config.h"
#include "contacts/item_tree.h"
#include "skin/bind/skin_items.h"

#include <string>
#include <utility>

namespace jwtalk {

void SetUpSearchBox(SearchBox& box, ctrls::Button& clear_button, const char* stat_id,
                    std::function<void()> clear) {
  box.setToolTip(QString::fromStdString(
      appdata::Translate("Retrieval friends from input name, support Pinyin retrieve")));
  box.stat_name = QString::fromLatin1(stat_id);
  box.WhenStat = [stat = std::string(stat_id)](const QString& /*key*/, uint32_t ms) {
    jwbase::StatConfig().Add(stat, ms);
  };
  clear_button.setParent(&box);
  clear_button.setFocusPolicy(Qt::NoFocus);
  clear_button.setToolTip(QString::fromStdString(appdata::Translate("Clear text input")));
  clear_button.WhenAction = std::move(clear);
  clear_button.hide();
  skin::ApplySkin<ctrls::Button>(&clear_button, "feed_close");
  skin::ApplySkin<QWidget>(&box, "main_search_edit");
}

void SyncClearButton(const SearchEdit& box, ctrls::Button& clear_button) {
  const bool text = !SearchEdit::IsBlankText(box.text());
  // isVisibleTo also answers while the panel itself is hidden, where isVisible would be false
  // whatever the button's own state.
  if (clear_button.isVisibleTo(&box) != text) {
    clear_button.setVisible(text);
  }
}

void FocusListFromBox(contacts::ItemTree& list) {
  if (list.GetLineCount() <= 1) {
    return;
  }
  if (list.GetCursor() <= 0) {
    list.SetCursor(list.GetLineNode(1));
  }
  list.setFocus();
}

}  // namespace jwtalk
