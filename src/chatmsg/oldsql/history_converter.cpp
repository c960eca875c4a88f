/*
 * Copies the rows of an old Message table into a new SQLite store, converting senders, text and
 * times on the way. Open prepares the source and a work file beside the target, CopyAll inserts
 * the rows in one transaction, and Close renames the work file into place if that transaction was
 * committed, or else discards it. The target path is not written before that rename. Failed steps
 * leave their message in error_.
 */
#include "chatmsg/oldsql/history_converter.h"

#include "chatmsg/oldsql/scramble_vfs.h"
#include "chatmsg/oldsql/str_p_time.h"
#include "db/scramble_table.h"

#include <SQLiteCpp/Exception.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace oldsql {

namespace {

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS message([id] INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, "
    "[when] INTEGER, [type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, [format] TEXT, "
    "[param] TEXT)";
constexpr char kInsert[] =
    "INSERT INTO message([topic], [body], [thread],[from], [to], [when], [type], [format], "
    "[param]) values(?,?,?,?,?,?,?,?,?)";
constexpr int kHistoryType = 1;  // the old type is not carried over
constexpr char kWorkSuffix[] = ".histport-part";

void RemoveQuietly(const std::string& path) {
  // The error_code form does not throw, which matters because the destructor gets here through
  // Close and Discard.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

int64_t HistoryTimeToSeconds(const std::string& text) {
  // Fields the text does not reach stay 0; the result for such a text is the calendar's
  // normalisation of them, as the old converter left it.
  std::tm broken_down{};
  (void)StrPTime(text.c_str(), "%Y-%m-%d %H:%M:%S", &broken_down);
  // mktime reads the fields as local time, and -1 lets it work out daylight saving itself; a 0
  // would declare standard time and could shift summer times by an hour.
  broken_down.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&broken_down));
}

HistoryConverter::HistoryConverter(const AnsiCodePage& code_page, std::string chat_domain)
    : code_page_(code_page), chat_domain_(std::move(chat_domain)) {}

// A committed conversion is still moved into place here, but the result is dropped; call Close to
// learn whether the rename worked.
HistoryConverter::~HistoryConverter() { (void)Close(); }

bool HistoryConverter::Open(const std::string& old_file, const std::string& new_file) {
  (void)Close();
  error_.clear();
  Sqlite2Error error;
  old_store_ = Sqlite2Database::Open(old_file, error);
  if (old_store_) {
    messages_ = old_store_->OpenTable("Message", error);
  }
  // Covers both failures: when the store did not open, messages_ is still empty from the Close
  // above.
  if (!messages_) {
    error_ = old_file + ": " + error.message;
    old_store_.reset();
    return false;
  }
  if (!columns_.Find(*messages_)) {
    error_ = old_file + ": the Message table lacks a column of the old client's layout";
    Discard();
    return false;
  }
  std::error_code code;
  const auto size = std::filesystem::file_size(new_file, code);
  // A missing or empty target passes. One with content passes only if it holds a scrambled store,
  // and Close then replaces it whole; rows are not added to it.
  if (!code && size > 0 && !db::HoldsScrambledDatabase(new_file)) {
    error_ = new_file + " exists and is not a scrambled history store; it is left alone";
    Discard();
    return false;
  }

  new_file_ = new_file;
  work_file_ = new_file + kWorkSuffix;
  // Left by a run that was killed: never part of a finished conversion.
  RemoveQuietly(work_file_);
  RemoveQuietly(work_file_ + "-journal");
  try {
    new_store_ = std::make_unique<SQLite::Database>(
        work_file_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0, ScrambleVfsName());
    new_store_->exec(kCreateTable);
    insert_ = std::make_unique<SQLite::Statement>(*new_store_, kInsert);
  } catch (const SQLite::Exception& e) {
    error_ = work_file_ + ": " + e.what();
    Discard();
    return false;
  }
  last_id_ = -1;
  read_failed_ = false;
  rows_copied_ = 0;
  return true;
}

CopyOutcome HistoryConverter::CopyAll() {
  if (!new_store_) {
    error_ = "no store is open";
    return CopyOutcome::kFailed;
  }
  bool inserted = false;
  bool insert_failed = false;
  try {
    new_store_->exec("begin;");
    HistoryMsg row;
    while (ReadNext(row)) {
      if (!InsertMessage(row)) {
        insert_failed = true;
        break;
      }
      inserted = true;
    }
    // ReadNext returns false at the end of the table and on an error alike; read_failed_ tells
    // them apart, so that a half-read table is rolled back.
    if (read_failed_ || insert_failed) {
      new_store_->exec("rollback;");
      return CopyOutcome::kFailed;
    }
    if (!inserted) {
      // With committed_ still false, Close deletes the work file and leaves the target as it was.
      new_store_->exec("rollback;");
      return CopyOutcome::kNothingToCopy;
    }
    new_store_->exec("commit;");
  } catch (const SQLite::Exception& e) {
    // A failed commit leaves nothing of the account: the work file is deleted on Close.
    error_ = work_file_ + ": " + e.what();
    return CopyOutcome::kFailed;
  }
  committed_ = true;
  return CopyOutcome::kCopied;
}

bool HistoryConverter::ReadNext(HistoryMsg& row) {
  if (!messages_) {
    return false;
  }
  // The first row whose id is above the last id read: the walk is in ascending id order, so
  // only the rows below id 0 are passed over.
  while (messages_->Next(old_row_)) {
    if (old_row_.rowid > last_id_) {
      row.Load(old_row_, columns_);
      last_id_ = old_row_.rowid;
      return true;
    }
  }
  if (messages_->error()) {
    read_failed_ = true;
    error_ = "execQuery SQLite exception: " + messages_->error()->message +
             " sql: SELECT * FROM  Message where id >" + std::to_string(last_id_) + " limit 1";
  }
  return false;
}

bool HistoryConverter::InsertMessage(const HistoryMsg& row) {
  if (!insert_) {
    return false;
  }
  try {
    insert_->reset();
    // The numbers follow the column list in kInsert, not the table's order: 4 is the sender and 6
    // the time. All nine are bound for each row, so no value carries over from the row before.
    insert_->bind(1, "");
    insert_->bind(2, code_page_.AnsiToUtf8(row.content));
    insert_->bind(3, "");
    insert_->bind(4, MakeHistoryJid(row.uinfrom, chat_domain_));
    insert_->bind(5, MakeHistoryJid(row.uinto, chat_domain_));
    insert_->bind(6, static_cast<int64_t>(HistoryTimeToSeconds(row.time)));
    insert_->bind(7, kHistoryType);
    insert_->bind(8, "");
    insert_->bind(9, "");
    insert_->exec();
  } catch (const SQLite::Exception& e) {
    error_ = "insert of old row " + std::to_string(row.id) + ": " + e.what();
    return false;
  }
  ++rows_copied_;
  return true;
}

void HistoryConverter::Discard() {
  messages_.reset();
  old_store_.reset();
  // The statement goes before its database, because SQLite does not close a connection cleanly
  // while prepared statements remain.
  insert_.reset();
  new_store_.reset();
  // Still empty when Open fails before it has named the work file.
  if (!work_file_.empty()) {
    RemoveQuietly(work_file_);
    RemoveQuietly(work_file_ + "-journal");
  }
  work_file_.clear();
  new_file_.clear();
  committed_ = false;
}

bool HistoryConverter::Close() {
  if (!committed_) {
    Discard();
    return true;
  }
  messages_.reset();
  old_store_.reset();
  insert_.reset();
  // Closed before the rename, so that no connection is open on the file while it moves.
  new_store_.reset();
  std::error_code code;
  std::filesystem::rename(work_file_, new_file_, code);
  if (code) {
    error_ = "cannot move " + work_file_ + " to " + new_file_ + ": " + code.message();
    committed_ = false;
    // A failed rename gives up the conversion: the work file is deleted, and the rows have to be
    // copied again from a new Open.
    Discard();
    return false;
  }
  work_file_.clear();
  new_file_.clear();
  committed_ = false;
  return true;
}

}  // namespace oldsql
