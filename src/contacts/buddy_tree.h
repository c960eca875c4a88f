#pragma once

#include "contacts/item_tree.h"
#include "ctrls/animator.h"
#include "ctrls/mixins.h"
#include "net/sigslot.h"
#include "storage/data_manager.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

namespace contacts {

class BuddyItem;
class ContactsClient;
class GroupItem;
class InfoCardPanel;

// The drag format of buddy rows; the payload lives in the process (BuddyTree::DragList).
inline constexpr char kBuddyTreeDragFormat[] = "BuddyTreeDrag";

// The friend list: grouped (groups with their buddies) or a flat list (recent contacts,
// strangers, all buddies, search results). Fills itself from the contact model, follows its
// change signals row by row, filters through WhenFilter, keeps which groups are open and the
// scroll position, and lets the user drag buddies between groups. UI thread only.
class BuddyTree : public ctrls::TimeAccumulateUserEvent<ItemTree>, public sigslot::has_slots<> {
 public:
  // One dragged row: the buddy's jid and its group's name (empty without a group).
  using DragList = std::vector<std::pair<std::string, std::string>>;

  explicit BuddyTree(QWidget* parent = nullptr);
  ~BuddyTree() override;

  // Attaches to the client's model and configuration; the first fill runs 500 ms later.
  void SetClient(ContactsClient* client);
  // Lets go of the client and everything that points into its model (rows, timers, the posted
  // scroll, a drag list): before the model goes at log-out.
  void Detach();
  [[nodiscard]] ContactsClient* client() const { return client_; }
  // The friend card the rows show and hide; null before SetClient.
  [[nodiscard]] InfoCardPanel* info_card() const { return info_card_.get(); }

  virtual void ResetAll();
  void SaveOpenedGroups();
  void RestoreOpenedGroups();
  void RememberCursor();
  [[nodiscard]] GroupItem* GetGroupItem(int node) const;
  [[nodiscard]] BuddyItem* GetBuddyItem(int node) const;

  void OnBuddyChanged(jwtalk::Buddy* buddy, jwtalk::DataChangeType change);
  void OnGroupChanged(jwtalk::Group* group, jwtalk::DataChangeType change);
  void OnBuddyGroupChanged(jwtalk::Buddy* buddy, jwtalk::Group* group,
                           jwtalk::DataChangeType change);
  void OnListGroupChanged(jwtalk::Buddy* buddy, jwtalk::Group* group,
                          jwtalk::DataChangeType change);
  void OnConfigChanged(const std::string& key, const std::string& value);

  void GetSelectionMenu(appdata::MenuCmdList& list) override;

  // Options; a change after SetClient rebuilds the rows.
  void SetListMode(bool list_mode);
  void SetListKind(int kind);
  void SetSearchMode(bool search_mode);
  [[nodiscard]] bool list_mode() const { return list_mode_; }
  [[nodiscard]] bool search_mode() const { return search_mode_; }
  [[nodiscard]] int list_kind() const { return list_kind_; }

  // Drops: 0 refused, else the number of entries that passed the tests; `paste` runs them.
  int Drop(int target, const QMimeData* data, bool copy, bool paste);
  // The rows of a drag now running (null when none).
  [[nodiscard]] static const DragList* CurrentDragList();
  // Starts the drag of the selected rows (the mouse left the press point).
  void StartDrag();

  std::function<bool(const jwtalk::Buddy*, const std::string*)> WhenFilter;
  std::function<void(const jwtalk::Buddy&)> WhenBuddyChosen;
  std::function<bool()> WhenWheel;
  std::function<void()> WhenResetDone;
  // Runs the drag; the default runs QDrag. Tests replace it.
  std::function<void(QMimeData*)> WhenRunDrag;

 protected:
  bool SwallowMouse(ItemMouse event) override;
  void HoldScrollGlide(bool hold) override;
  void paintEvent(QPaintEvent* event) override;  // marked for the start-up benchmark
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // Whether the filter shows the buddy (an empty filter shows nobody).
  [[nodiscard]] bool Accepts(const jwtalk::Buddy* buddy, const std::string* group) const;
  // The buddies of a flat list: the members of every group GetUserGroups lists in search
  // mode, else those of the list kind's group, or every buddy.
  [[nodiscard]] std::vector<jwtalk::Buddy*> ListCandidates() const;
  // Adds the row of a buddy to a flat list.
  virtual void AddListRow(jwtalk::Buddy* buddy);
  [[nodiscard]] jwtalk::DataManager* model() const;

 private:
  // ResetAll with no row kept: after a change of the options, which make other rows.
  void Rebuild();
  void UpdateRow(int parent, jwtalk::Buddy* buddy, const std::string* group);
  void AddRow(int parent, jwtalk::Buddy* buddy, const std::string* group);
  void AddGroupRow(const std::string* group);

  ContactsClient* client_ = nullptr;
  std::unique_ptr<InfoCardPanel> info_card_;
  bool list_mode_ = false;
  bool search_mode_ = false;
  int list_kind_ = 0;
  QPointer<ctrls::ScrollBarPosAnimator> glide_;  // the scroll bar's, kept for the tree's life
  std::pair<const jwtalk::Buddy*, const std::string*> remembered_{nullptr, nullptr};
};

}  // namespace contacts
