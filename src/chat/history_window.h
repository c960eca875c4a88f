#pragma once

#include "chat/history_edit.h"
#include "ctrls/button.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace jwtalk {

class ChatSession;
class DataManager;

// The stored one-to-one history with one contact, fifteen messages a page, newest page first:
// paging, reload, delete all and export. A child control; the history frame and the chat
// window embed it. UI thread.
class HistoryWindow : public QWidget {
 public:
  static constexpr int kPageSize = 15;

  HistoryWindow(DataManager* data, std::string jid, QWidget* parent = nullptr);
  ~HistoryWindow() override;

  void SetSession(ChatSession* session);
  void GoToPage(int page);
  void RenderHistory();
  void OnSaveAs();

  [[nodiscard]] int page() const { return page_; }
  [[nodiscard]] int pages() const { return pages_; }
  [[nodiscard]] HistoryEdit& view() { return view_; }
  [[nodiscard]] QLabel& paging_text() { return paging_text_; }
  [[nodiscard]] ctrls::Button& save_as() { return save_as_; }
  [[nodiscard]] ctrls::Button& delete_button() { return delete_; }

  // The yes/no prompt before deleting and the save dialog; tests answer them.
  std::function<bool(const QString& text)> AskYesNo;
  std::function<QString(const QString& proposed)> AskSavePath;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CountPages();
  void Delete();
  void PlaceChildren();

  ChatSession* session_ = nullptr;
  DataManager* data_;
  std::string jid_;
  int page_ = -1;
  int pages_ = 1;
  ctrls::Button previous_;
  ctrls::Button next_;
  ctrls::Button first_;
  ctrls::Button last_;
  ctrls::Button reload_;
  ctrls::Button delete_;
  ctrls::Button save_as_;
  QLabel paging_text_;
  HistoryEdit view_;
};

// The text of the delete prompt (a translation key).
inline constexpr char kDeleteHistoryPrompt[] =
    "[G1 [+75 \1Click OK, that all of your chats history will be deleted.\1]]";

}  // namespace jwtalk
