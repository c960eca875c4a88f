#pragma once

#include "contacts/buddy_item.h"
#include "contacts/contacts_client.h"
#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "ctrls/static_text.h"

#include <QResizeEvent>

#include <algorithm>

namespace contacts {

// The popup that shows a search tree: the tree 2 pixels inside every edge and a "no result"
// text in the middle, between a minimum and a maximum height. A frameless top-level window.
// UI thread only.
template <class Tree>
class BuddySearchWnd : public ctrls::TimeAccumulateUserEvent<ctrls::NcWindow> {
 public:
  BuddySearchWnd() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    for (ctrls::Button* box : boxes()) {
      box->hide();
    }
    place_boxes = false;
    no_result_.setParent(this);
    no_result_.setText(QString::fromUtf8("无好友搜索结果..."));
    no_result_.setAlignment(Qt::AlignCenter);
    no_result_.resize(110, 20);
    no_result_.hide();
  }

  // Attaches the tree to the client as a flat list of the members of every group.
  void SetClient(ContactsClient* client) {
    if (client == nullptr || client->GetDataManager() == nullptr) {
      return;
    }
    tree_.SetClient(client);
    tree_.SetSearchMode(true);
    tree_.SetListMode(true);
  }

  // Grows or shrinks the window to its rows: the last row's height times the line count,
  // less 15, between the limits; position and width stay.
  virtual void AdjustHeight() {
    const int lines = tree_.GetLineCount();
    const auto* last =
        lines > 1 ? dynamic_cast<const BuddyItem*>(tree_.GetItem(tree_.GetLineNode(lines - 1)))
                  : nullptr;
    if (!isVisible() || last == nullptr) {
      return;
    }
    const int height = std::clamp(last->GetSize().height() * lines - 15, min_height, max_height);
    resize(width(), height);
  }

  [[nodiscard]] Tree& tree() { return tree_; }
  [[nodiscard]] ctrls::StaticText& no_result() { return no_result_; }

  int max_height = 400;
  int min_height = 50;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ctrls::NcWindow::resizeEvent(event);
    LayoutParts();
  }
  virtual void LayoutParts() {
    tree_.setGeometry(rect().adjusted(2, 2, -2, -2));
    no_result_.move((width() - no_result_.width()) / 2, (height() - no_result_.height()) / 2);
  }

  Tree tree_{this};
  ctrls::StaticText no_result_;
};

}  // namespace contacts
