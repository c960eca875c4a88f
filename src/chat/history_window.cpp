#include "chat/history_window.h"

#include "appdata/translation_catalogue.h"
#include "chat/chat_session.h"
#include "chat/history_text.h"
#include "ctrls/prompt.h"
#include "ctrls/save_file_dialog.h"
#include "ctrls/skin_binder.h"
#include "skin/bind/skin_items.h"
#include "storage/data_manager.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace jwtalk {
namespace {

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// 22 box-drawing lines under each date.
constexpr char kDateRule[] =
    "──────────────────────";

}  // namespace

HistoryWindow::HistoryWindow(DataManager* data, std::string jid, QWidget* parent)
    : QWidget(parent),
      data_(data),
      jid_(std::move(jid)),
      previous_(this),
      next_(this),
      first_(this),
      last_(this),
      reload_(this),
      delete_(this),
      save_as_(this),
      paging_text_(this),
      view_(this) {
  const std::array<std::pair<ctrls::Button*, const char*>, 7> buttons{{
      {&previous_, "history_left"},
      {&next_, "history_right"},
      {&first_, "history_first"},
      {&last_, "history_last"},
      {&reload_, "history_reload"},
      {&delete_, "history_del"},
      {&save_as_, "history_save"},
  }};
  for (const auto& [button, skin_key] : buttons) {
    ctrls::ApplyButtonSkin(*button, skin_key);
    button->setFocusPolicy(Qt::NoFocus);
  }
  for (auto [button, label] : {std::pair{&reload_, "Refresh"}, std::pair{&delete_, "Delete"},
                                std::pair{&save_as_, "Save as"}}) {
    // A skin's picture says it already and leaves no room for the label: the tip keeps it.
    if (&button->button_style() == &ctrls::Button::Style::StyleNormal()) {
      button->setText(Tr(label));
    }
    button->setToolTip(Tr(label));
  }
  paging_text_.setObjectName(QStringLiteral("history_pagingtext"));
  // Until the skin gives it its font, small enough for short texts to fit its 105 pixels.
  QFont small = paging_text_.font();
  small.setPixelSize(11);
  paging_text_.setFont(small);
  paging_text_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  skin::ApplySkin<QLabel>(&paging_text_, "history_pagingtext");
  view_.setObjectName(QStringLiteral("history_edit"));
  view_.setFrameShape(QFrame::NoFrame);
  view_.viewport()->setAutoFillBackground(false);
  view_.setAutoFillBackground(false);
  skin::ApplySkin<QWidget>(&view_, "history_edit");

  previous_.WhenAction = [this] { GoToPage(page_ + 1); };
  next_.WhenAction = [this] { GoToPage(page_ - 1); };
  first_.WhenAction = [this] {
    CountPages();
    GoToPage(pages_ - 1);
  };
  last_.WhenAction = [this] { GoToPage(0); };
  reload_.WhenAction = [this] { RenderHistory(); };
  delete_.WhenAction = [this] { Delete(); };
  save_as_.WhenAction = [this] { OnSaveAs(); };

  AskYesNo = [this](const QString& text) { return ctrls::ShowPromptYesNo(this, text) == 1; };
  AskSavePath = [this](const QString& proposed) {
    return ctrls::AskSaveFile(this, Tr("另存为"), proposed, QString(), Tr("聊天记录(*.txt)"),
                              QStringLiteral("txt"));
  };
  CountPages();
  PlaceChildren();
  GoToPage(0);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::SetSession(ChatSession* session) {
  if (session != nullptr) {
    session_ = session;
  }
}

void HistoryWindow::CountPages() {
  if (data_ != nullptr) {
    const int n = data_->GetHistroyCount(jid_, Message::kChat);
    pages_ = (n - 1) / kPageSize + 1;
    if (pages_ < 1) {
      pages_ = 1;
    }
  }
}

void HistoryWindow::GoToPage(int page) {
  CountPages();
  page = std::max(page, 0);
  if (pages_ > 0 && page >= pages_) {
    page = pages_ - 1;
  }
  page_ = page;
  paging_text_.setText(Tr("The ") + QString::number(pages_ - page_) + Tr(" page") + "/" +
                       QString::number(pages_) + Tr(" page"));
  PlaceChildren();  // a longer text takes more room
  RenderHistory();
}

void HistoryWindow::RenderHistory() {
  if (data_ == nullptr) {
    return;
  }
  save_as_.setVisible(data_->HasHistory(jid_, Message::kChat));
  view_.Clear();
  std::vector<Message> messages;
  data_->LoadHistory(jid_, messages, Message::kChat, page_ * kPageSize, kPageSize);
  QDate previous;
  bool first = true;
  auto format = [this](const ChatFormat& (ChatSession::*which)()) {
    if (session_ != nullptr) {
      view_.SetFormat((session_->*which)());
    }
  };
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    view_.SetParagraphSpacing(5, 0, 0);
    const QDateTime time = LocalTimeFromSeconds(it->time);
    if (first || time.date() != previous) {
      if (!first) {
        view_.SetParagraphValue(5);
        view_.AppendText(std::string("\n"));
      }
      format(&ChatSession::GetLinkFormat);
      view_.SetParagraphValue(5);
      view_.AppendText(appdata::Translate("Date:") + PaddedDate(time) + "\n");
      view_.SetParagraphValue(5);
      view_.AppendText(std::string(kDateRule) + "\n");
      previous = time.date();
    }
    first = false;
    bool own = false;
    const std::string name = HistorySenderName(*data_, session_, *it, &own);
    format(own ? &ChatSession::GetSelfNameFormat : &ChatSession::GetOtherNameFormat);
    view_.SetParagraphValue(5);
    view_.AppendText(name + " " + PaddedTime(time) + "\n");
    format(&ChatSession::GetInfoFormat);
    view_.SetParagraphValue(5);
    if (it->body.find("闪屏") != std::string::npos) {
      view_.AppendText(std::string(own ? "您发送了一个闪屏" : "您收到对方发送了一个闪屏"));
    } else {
      view_.AppendText(it->body);
    }
    view_.EndLine(true);
  }
  view_.EndLine(true);
  view_.ScrollToTop();  // each page is read from its top
  view_.viewport()->update();
}

void HistoryWindow::Delete() {
  if (!AskYesNo || !AskYesNo(Tr(kDeleteHistoryPrompt))) {
    return;
  }
  if (data_ != nullptr) {
    data_->RemoveHistory(jid_);
  }
  RenderHistory();
}

void HistoryWindow::OnSaveAs() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString path = AskSavePath ? AskSavePath(folder) : QString();
  if (path.isEmpty() || data_ == nullptr) {
    return;
  }
  WriteHistoryExport(path.toStdString(), BuildHistoryExport(*data_, session_, jid_));
}

void HistoryWindow::PlaceChildren() {
  const int w = width();
  const int h = height();
  previous_.setGeometry(10, h - 25, 30, 15);
  next_.setGeometry(42, h - 25, 30, 15);
  first_.setGeometry(74, h - 25, 30, 15);
  last_.setGeometry(106, h - 25, 30, 15);
  reload_.setGeometry(10, 5, 30, 15);
  delete_.setGeometry(42, 5, 30, 15);
  save_as_.setGeometry(74, 5, 30, 15);
  // 105 pixels at the right edge, wider to the left for a text that needs it (three-digit
  // page counts), never over the paging buttons.
  const int text_width = paging_text_.fontMetrics().horizontalAdvance(paging_text_.text()) + 4;
  const int paging_width = std::clamp(text_width, 105, std::max(w - 140, 105));
  paging_text_.setGeometry(w - paging_width, h - 30, paging_width, 20);
  // Between the two rows of buttons, so that they stay clickable.
  view_.setGeometry(0, 25, w, std::max(h - 25 - 30, 0));
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceChildren();
}

}  // namespace jwtalk
