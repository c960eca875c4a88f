#pragma once

#include "contacts/item_tree.h"
#include "ctrls/mixins.h"
#include "net/sigslot.h"
#include "storage/data_manager.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

namespace contacts {

class ContactsClient;
class InfoCardPanel;
class Organization;
struct OrganInfo;

// The organization page's list: the directory's units as sections and its persons as contact
// rows, linked to contacts of the contact model, filtered by the page's search box. Filled once
// the directory is there; after that only a search rebuilds it. UI thread only.
class OrganTree : public ctrls::TimeAccumulateUserEvent<ItemTree>, public sigslot::has_slots<> {
 public:
  // One dragged person: the jid and an empty group name, as the friend tree's drag entries.
  using DragList = std::vector<std::pair<std::string, std::string>>;
  static constexpr char kWaitingText[] = "  正在下载列表,请等待...";

  explicit OrganTree(ContactsClient* client = nullptr, QWidget* parent = nullptr);
  ~OrganTree() override;

  void SetClient(ContactsClient* client);
  // Lets go of the old account's contacts (log-out): the rows go and the next Load fills again.
  void Detach();
  // Fills the tree, or shows the waiting line and asks for the directory.
  void Load();
  // The rows again with the current filter; a search opens every section.
  void Rebuild();

  void OnLoaded(bool ok);
  void OnConfigChanged(const std::string& key, const std::string& value);
  void OnBuddyChanged(jwtalk::Buddy* buddy, jwtalk::DataChangeType change);
  void OnDrag();

  [[nodiscard]] ContactsClient* client() const { return client_; }
  [[nodiscard]] InfoCardPanel* info_card() const { return info_card_.get(); }
  [[nodiscard]] bool populated() const { return populated_; }
  // The persons of a drag now running (null when none).
  [[nodiscard]] static const DragList* CurrentDragList();

  // A person is shown when this says yes to its name; the page sets its search match.
  std::function<bool(const std::string&)> filter = [](const std::string&) { return true; };
  bool search_active = false;
  // Runs the drag; the default runs QDrag. Tests replace it.
  std::function<void(QMimeData*)> WhenRunDrag;

 private:
  [[nodiscard]] Organization* organization() const;
  void Populate();
  // Applies the filter to the persons of `unit` and below, linking each to its contact first
  // when `link`; the visible ones are counted into every sub-unit and returned.
  int CountVisible(OrganInfo& unit, bool link);
  void AddUnit(int parent, OrganInfo& unit);

  ContactsClient* client_ = nullptr;
  std::unique_ptr<InfoCardPanel> info_card_;
  bool populated_ = false;
  bool waiting_for_load_ = false;  // connected to the directory's SignalLoaded
};

}  // namespace contacts
