#include "chat/history_text.h"

#include "net/logging.h"
#include "chat/chat_session.h"
#include "storage/data_manager.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace jwtalk {
namespace {

constexpr int64_t kLastConvertibleTime = 32535215999;  // 3000-12-31 23:59:59 UTC

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

QDateTime LocalTimeFromSeconds(int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(std::min(seconds, kLastConvertibleTime), Qt::LocalTime);
}

std::string PaddedDate(const QDateTime& time) {
  const QDate d = time.date();
  char text[32];
  std::snprintf(text, sizeof text, "%4d-%2d-%2d", d.year(), d.month(), d.day());
  return text;
}

std::string PaddedTime(const QDateTime& time) {
  const QTime t = time.time();
  char text[32];
  std::snprintf(text, sizeof text, "%2d:%2d:%2d", t.hour(), t.minute(), t.second());
  return text;
}

std::string HistorySenderName(DataManager& data, const ChatSession* session,
                              const Message& message, bool* own) {
  Buddy* buddy = data.FindBuddy(message.from);
  if (own != nullptr) {
    *own = session != nullptr && buddy != nullptr && buddy == session->GetSelfBuddy();
  }
  return buddy != nullptr ? buddy->GetDisplayName() : message.from.Str();
}

std::string BuildHistoryExport(DataManager& data, const ChatSession* session,
                               const std::string& jid) {
  // Every message, also those that arrived after the window last counted its pages.
  std::vector<Message> messages;
  data.LoadHistory(jid, messages, Message::kChat, 0, 0);
  std::string text = "\xEF\xBB\xBF";
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    const QDateTime time = LocalTimeFromSeconds(it->time);
    text += HistorySenderName(data, session, *it) + " (" + PaddedDate(time) + " " +
            PaddedTime(time) + ") 说：\n  " + it->body + "\n\n";
  }
  return WithCrLf(text);
}

bool WriteHistoryExport(const std::string& path, const std::string& bytes) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    net::LogLine(net::LogSeverity::kError) << "history export to " << path << " failed: " << file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace jwtalk
