#pragma once

#include "contacts/organ_tree.h"
#include "ctrls/button.h"
#include "mainwnd/search_box.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace jwtalk {

class MainWndClient;

// The main panel's organization tab: a search box over the organization tree, which it filters
// in place by name (Chinese names also by their readings). The tree fills once the directory
// is there. UI thread only.
class OrganizationPage : public QWidget {
 public:
  explicit OrganizationPage(MainWndClient& client, QWidget* parent = nullptr);

  // The tab became current, or the account signed on while it is: fills the tree, or shows the
  // waiting line and asks for the directory.
  void Load();

  // The search: the tree again with the persons whose names match the box's text; a new search
  // opens every unit, and an emptied box shows the whole tree from the top.
  void RunSearch();
  void ClearSearch();
  // The box's keys: Escape clears and searches at once, Enter gives the tree the focus.
  void OnSearchKey(uint32_t key);
  // Whether a person of that name is shown.
  [[nodiscard]] bool FilterPerson(const std::string& name) const;
  // The clear button shows exactly while the box holds text.
  void UpdateClearButton();

  // The user edited the box: the panel runs RunSearch after its delay.
  std::function<void()> WhenSearchEdited;

  [[nodiscard]] SearchBox& search_edit() { return search_edit_; }
  [[nodiscard]] ctrls::Button& clear_button() { return clear_button_; }
  [[nodiscard]] contacts::OrganTree& tree() { return tree_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SearchBox search_edit_;
  ctrls::Button clear_button_;
  contacts::OrganTree tree_;  // last: its filter reads the members above
};

}  // namespace jwtalk
