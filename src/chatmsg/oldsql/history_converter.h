#pragma once

#include "chatmsg/oldsql/ansi_code_page.h"
#include "chatmsg/oldsql/history_msg.h"
#include "chatmsg/oldsql/sqlite2_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oldsql {

// How the copy of one account ended.
enum class CopyOutcome {
  kCopied,         // every row was copied and committed
  kNothingToCopy,  // the old store holds no row with an id above -1
  kFailed,         // a read or an insert failed: nothing of this account is kept
};

// Copies the Message rows of one old store into a new, scrambled SQLite 3 store with Zarn's
// history table. The new store is built in a file beside its final name and moved over that
// name only when the whole copy is committed, so a failed or repeated conversion never leaves a
// partial or doubled history. Single-threaded; one account at a time.
class HistoryConverter {
 public:
  HistoryConverter(const AnsiCodePage& code_page, std::string chat_domain);
  ~HistoryConverter();
  HistoryConverter(const HistoryConverter&) = delete;
  HistoryConverter& operator=(const HistoryConverter&) = delete;

  // Opens the old store and starts the new one. False, with error(), when the old store is no
  // readable SQLite 2 store with a Message table, or when `new_file` exists but is not a
  // scrambled store (an encrypted account database is never replaced), or when the new store
  // cannot be created; the account is then skipped.
  [[nodiscard]] bool Open(const std::string& old_file, const std::string& new_file);
  // Copies every row with an id above -1, in ascending id order, in one transaction.
  [[nodiscard]] CopyOutcome CopyAll();
  // The next old row after the last one read; false at the end or on a read error.
  [[nodiscard]] bool ReadNext(HistoryMsg& row);
  // Inserts one row into the new store; false when the insertion failed.
  [[nodiscard]] bool InsertMessage(const HistoryMsg& row);
  // Closes both stores. After a committed copy the new store replaces `new_file`; otherwise
  // it is deleted. False when the finished store cannot be moved into place.
  [[nodiscard]] bool Close();

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] int64_t rows_copied() const { return rows_copied_; }

 private:
  void Discard();

  const AnsiCodePage& code_page_;
  const std::string chat_domain_;
  std::unique_ptr<Sqlite2Database> old_store_;
  std::unique_ptr<Sqlite2TableReader> messages_;
  HistoryColumns columns_;
  Sqlite2Row old_row_;
  int64_t last_id_ = -1;
  std::unique_ptr<SQLite::Database> new_store_;
  std::unique_ptr<SQLite::Statement> insert_;  // declared after new_store_: finalised first
  std::string new_file_;
  std::string work_file_;  // the new store while it is being written
  bool committed_ = false;
  bool read_failed_ = false;
  int64_t rows_copied_ = 0;
  std::string error_;
};

// Seconds since 1970 (UTC) of an old time text "year-month-day hour:minute:second" read as
// local time in the process's time zone; the calendar conversion decides daylight saving.
[[nodiscard]] int64_t HistoryTimeToSeconds(const std::string& text);

}  // namespace oldsql
