#pragma once

#include "contacts/at_search.h"
#include "mainwnd/status_edit.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace contacts {
class BuddyTree;
}  // namespace contacts

namespace jwtalk {

class Buddy;
class MainWndClient;

// The @-mentions of a status editor: a "@" before the caret opens the popup with the friends
// mentioned last, letters after it search the friends by name (Chinese names also by their
// readings), and a choice puts "@Name(uid) " in place of the typed word. The popup stands above
// the "@" line and never takes the focus from the editor. While open it is re-placed every
// 100 ms; a burst of keys causes one refill 100 ms after the last. UI thread.
class CFriendAtWnd : public QObject {
 public:
  static constexpr int kUpdateDelayMs = 100;
  static constexpr int kTickMs = 100;

  // `owner_key` gets the keys the control passes on (Enter while no popup is open).
  CFriendAtWnd(MainWndClient& client, StatusEditor& editor,
               std::function<bool(int qt_key, Qt::KeyboardModifiers)> owner_key);
  CFriendAtWnd(const CFriendAtWnd&) = delete;
  CFriendAtWnd& operator=(const CFriendAtWnd&) = delete;
  ~CFriendAtWnd() override;

  // At the start of every popup update and after the recent list is filled.
  std::function<void()> WhenActivity;

  void Update();
  void UpdateLater();
  void OnKey(uint32_t key);
  void OnEnter();
  void OnLostFocus();
  // The owner is closing: the tick does nothing from now on.
  void SetClosing() { closing_ = true; }

  // The word after the "@" before the caret. `state`: 0 no "@" before the caret, 1 a "@"
  // (then `start` is where the word begins), 2 a blank came first.
  struct AtWord {
    QString word;
    int start = 0;
    int state = 0;
  };
  [[nodiscard]] AtWord GetAtWord() const;

  void LocateAt();
  QPoint ComputeAnchor();  // also stores the anchor in the popup
  // Keeps a popup of `size` at `point` on the screen, above the "@" line.
  void FitToScreen(QPoint& point, const QSize& size) const;
  void Place(bool park);
  void ShowRecent();
  [[nodiscard]] bool MatchFilter(const Buddy* buddy) const;
  [[nodiscard]] bool OnlineFilter(const Buddy* buddy) const;
  void InsertMention(const Buddy& chosen);

  [[nodiscard]] contacts::AtBuddySearchWnd& popup() { return popup_; }
  [[nodiscard]] bool IsPopupOpen() const { return popup_.isVisible(); }
  [[nodiscard]] bool recent_mode() const { return recent_mode_; }

 private:
  void OnTimer();
  void OpenPopup();
  void ClosePopup();
  [[nodiscard]] bool IsSelf(const Buddy* buddy) const;

  contacts::AtBuddySearchWnd popup_;
  QPointer<StatusEditor> editor_;
  MainWndClient& client_;
  bool closing_ = false;
  std::unique_ptr<contacts::BuddyTree> tree_;
  std::function<bool(int, Qt::KeyboardModifiers)> owner_key_;
  QPoint at_position_;
  bool recent_mode_ = false;
  // The search word of the refill under way, cut as the filter wants it: taken once per
  // refill, not once per friend.
  std::string filter_word_;
};

}  // namespace jwtalk
