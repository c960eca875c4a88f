#pragma once

#include "ctrls/mixins.h"
#include "ctrls/static_text.h"
#include "net/file_share_manifest.h"

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace jwtalk {

class UserConfigManager;

// The bar of a transfer row: the classic progress look (the "PI" edge, paper inside, the done
// part in the highlight colour) with a caption drawn over it, light on the done part and dark
// on the rest. UI thread.
class FileShareProgress final : public QWidget {
 public:
  explicit FileShareProgress(QWidget* parent = nullptr);
  // Repaints only when the text changed.
  void SetCaption(const std::string& text);
  void Set(int pos, int total);
  [[nodiscard]] const std::string& caption() const { return caption_; }
  [[nodiscard]] int pos() const { return pos_; }
  [[nodiscard]] int total() const { return total_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string caption_;
  int pos_ = 0;
  int total_ = 0;
};

// One transfer in the history view: what is offered and its size, the answer links of an
// offer, the progress with its speed, the end state, and the links that open what arrived.
// The row knows no session: it asks through its When callbacks, which the chat window binds
// to the session's requests, and it works from copies of the offer's names and sizes. Its
// state only moves forward: 0 built, 1 offer, 2 transfer, 3 to 6 an end state. UI thread.
class FileShareCtrl final : public QWidget {
 public:
  FileShareCtrl(UserConfigManager* config, const net::FileShareManifest& manifest, bool user_sends,
                uint64_t bytes_transferred, QWidget* parent = nullptr);
  ~FileShareCtrl() override;

  // The session's signals, as the chat window passes them on.
  void SetState(int state);
  void OnProgress(uint64_t bytes_done);
  void OnNextFile(const std::string& name, uint64_t size);
  // The single item's final name (a save-as choice or the free name it was stored under).
  void SetFileName(const std::string& name);

  // The link actions.
  void Answer(bool accept);
  void SaveAs();
  void Cancel();
  void Open(bool file);

  // The requests of the row: accept or decline (with the folder to store in, empty for a
  // decline), accept under a chosen name and folder (empty name for several items), cancel.
  std::function<void(bool accept, const std::string& folder)> WhenAnswer;
  std::function<void(const std::string& name, const std::string& folder)> WhenSaveAs;
  std::function<void()> WhenCancel;

  // The save-as dialogs: a file path proposed, or the folder to start in; empty answers
  // cancel. Unset, the desktop's dialogs are shown; tests answer them.
  static inline std::function<std::string(QWidget* owner, const std::string& proposed)> AskSaveFile;
  static inline std::function<std::string(QWidget* owner, const std::string& start)> AskFolder;
  // Forgets which save-as dialog came first (the next one starts in the receive folder).
  static void ResetDialogFolderForTesting();

  [[nodiscard]] int state() const { return state_; }
  [[nodiscard]] int kind() const { return kind_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const std::string& file_names() const { return file_names_; }
  [[nodiscard]] const std::string& receive_folder() const { return receive_folder_; }
  [[nodiscard]] uint64_t total_size() const { return total_size_; }
  [[nodiscard]] const QLabel& size_label() const { return size_label_; }
  [[nodiscard]] const QLabel& name_label() const { return name_label_; }
  [[nodiscard]] const QLabel& end_label() const { return end_label_; }
  [[nodiscard]] const QLabel& icon() const { return icon_; }
  [[nodiscard]] const FileShareProgress& progress() const { return progress_; }
  // The links, by their place in the row.
  enum class Link { kAccept, kSaveAs, kDecline, kCancel, kOpenFile, kOpenFolder };
  [[nodiscard]] ctrls::ClickTrackingCtrl<ctrls::StaticText>& link(Link which);

  [[nodiscard]] QSize sizeHint() const override { return size(); }
  [[nodiscard]] QSize minimumSizeHint() const override { return size(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  using LinkLabel = ctrls::ClickTrackingCtrl<ctrls::StaticText>;

  void UpdateSizeText();
  void UpdateNameText();
  void SetNameText(const std::string& text);
  void SetEndText(int state);
  void EnterTransfer();
  void HideAnswerLinks();
  void PlaceLinks();
  [[nodiscard]] std::string FilePath() const;

  UserConfigManager* config_;
  bool user_sends_;
  int kind_;
  std::string title_;
  std::string file_names_;
  std::string receive_folder_;
  uint64_t total_size_ = 0;
  uint64_t bytes_transferred_;
  uint64_t current_item_size_ = 0;
  // The bytes of the items before the current one: progress counts all of the session's items,
  // the bar and the remaining amount only the current item's.
  uint64_t item_base_ = 0;
  uint64_t last_item_size_ = 0;
  int files_started_ = 0;
  uint64_t divisor_ = 1;
  uint32_t last_tick_ = 0;  // 0 before the first progress
  uint64_t last_bytes_ = 0;
  int state_ = 0;

  QLabel icon_;
  ctrls::StaticText size_label_;
  ctrls::StaticText name_label_;
  QLabel end_label_;  // its ink is the end state's colour, not the text style's
  FileShareProgress progress_;
  LinkLabel accept_;
  LinkLabel cancel_;
  LinkLabel open_file_;
  LinkLabel open_folder_;
  LinkLabel decline_;
  LinkLabel save_as_;
};

}  // namespace jwtalk
