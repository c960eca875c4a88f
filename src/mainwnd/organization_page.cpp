/*
 * Puts a search box above the organization tree and lets the box's text decide which persons the
 * tree shows. The tree calls back into FilterPerson for a name, so a search only sets the tree's
 * search flag and rebuilds it. An edit by the user is merely announced through WhenSearchEdited,
 * while clearing the box searches at once.
 */
#include "mainwnd/organization_page.h"

#include "base/pinyin_search.h"
#include "mainwnd/main_wnd_client.h"
#include "ui/key_codes.h"

#include <QResizeEvent>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kBoxMargin = 2;
constexpr int kBoxTop = 2;
constexpr int kBoxHeight = 20;
constexpr int kTreeTop = 24;
constexpr int kClearSize = 11;
constexpr int kClearRight = 4;

}  // namespace

OrganizationPage::OrganizationPage(MainWndClient& client, QWidget* parent) : QWidget(parent) {
  search_edit_.setParent(this);
  tree_.setParent(this);
  SetUpSearchBox(search_edit_, clear_button_, "100199", [this] { ClearSearch(); });
  // The box is only 20 pixels high: the text may use the frame's inner padding, and it stops
  // before the clear button.
  search_edit_.setTextMargins(0, -2, kClearRight + kClearSize, -2);
  // Only the user's edits search: the program's own setText starts nothing.
  QObject::connect(&search_edit_, &QLineEdit::textEdited, this, [this] {
    if (WhenSearchEdited) WhenSearchEdited();
  });
  search_edit_.WhenKey = [this](uint32_t key) { OnSearchKey(key); };
  tree_.filter = [this](const std::string& name) { return FilterPerson(name); };
  // Without a contacts client the tree is neither given one nor registered, and the page is just
  // laid out.
  if (contacts::ContactsClient* contacts = client.GetContactsClient()) {
    tree_.SetClient(contacts);
    client.RegisterOrganTree(tree_);
  }
}

void OrganizationPage::Load() { tree_.Load(); }

void OrganizationPage::RunSearch() {
  const bool filtering = !SearchEdit::IsBlankText(search_edit_.text());
  UpdateClearButton();
  // Compared before the flag is overwritten, and the flag is set before Rebuild so that the new
  // rows are built under it.
  const bool switched = tree_.search_active != filtering;
  tree_.search_active = filtering;
  tree_.Rebuild();
  // Going into or out of a search starts at the top, unless the cursor is on a row below the
  // first; that place is kept.
  if (switched && tree_.GetCursor() <= 0) {
    tree_.ScrollTo(0);
  }
}

void OrganizationPage::ClearSearch() {
  // setText does not emit textEdited, so the search has to be started by hand.
  search_edit_.setText(QString());
  RunSearch();
}

void OrganizationPage::OnSearchKey(uint32_t key) {
  if (key == ui::K_ESCAPE) {
    ClearSearch();
  } else if (key == ui::K_ENTER) {
    FocusListFromBox(tree_);
  }
}

bool OrganizationPage::FilterPerson(const std::string& name) const {
  const std::string& query = search_edit_.query();
  return query.empty() || jwbase::MatchNamePinyin(name, query);
}

void OrganizationPage::UpdateClearButton() { SyncClearButton(search_edit_, clear_button_); }

void OrganizationPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  search_edit_.setGeometry(kBoxMargin, kBoxTop, std::max(0, w - 2 * kBoxMargin), kBoxHeight);
  // Needs the box's new size, so it follows the box's setGeometry. In a page 200 wide the box is
  // 196 wide, and the button lands at x = 196 - 4 - 11 = 181, y = (20 - 11) / 2 = 4.
  clear_button_.setGeometry(search_edit_.width() - kClearRight - kClearSize,
                            (search_edit_.height() - kClearSize) / 2, kClearSize, kClearSize);
  tree_.setGeometry(0, kTreeTop, w, std::max(0, height() - kTreeTop));
}

}  // namespace jwtalk
