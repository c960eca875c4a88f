#pragma once

#include "db/page_cipher.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace db {

// What SQLite opened a file as; each kind lays out its pages differently.
enum class CodecFileKind { kMainDb, kJournal, kWal, kOther };

// The codec's state of one open file, below the VFS glue (codec_vfs.cpp). Page images are
// recognised by where SQLite reads and writes them:
//   main database: page N is the P bytes at (N-1)*P; SQLite also reads parts of page 1.
//   rollback journal: a record is the page number (4 bytes, big-endian), the image, a checksum;
//     the header (plain) holds the page size at byte 24.
//   WAL: 32-byte header (page size at byte 8), then frames of a 24-byte header (page number
//     first) and the image.
// Headers, record framing and checksums stay plain; SQLite computes the checksums over the
// plaintext, since it sees only that.
// Threads: used by the one connection that opened the file, which SQLite serialises.
class CodecFile {
 public:
  // `cipher` null: every byte passes through plain.
  CodecFile(sqlite3_file* real, CodecFileKind kind, std::unique_ptr<PageCipher> cipher);

  [[nodiscard]] sqlite3_file* real() const { return real_; }
  [[nodiscard]] const PageCipher* cipher() const { return cipher_.get(); }

  [[nodiscard]] int Read(void* buffer, int amount, sqlite3_int64 offset);
  [[nodiscard]] int Write(const void* buffer, int amount, sqlite3_int64 offset);

  // SQLITE_OK when the file is empty or starts with the SQLite magic under the cipher;
  // SQLITE_NOTADB otherwise.
  [[nodiscard]] int CheckMainHeader();

 private:
  int RealRead(void* buffer, int amount, sqlite3_int64 offset);
  int RealWrite(const void* buffer, int amount, sqlite3_int64 offset);
  std::uint8_t* Scratch(std::size_t size);

  int ReadMain(std::uint8_t* buffer, int amount, sqlite3_int64 offset);
  int ReadPartOfMainPage(std::uint8_t* buffer, int amount, sqlite3_int64 offset);
  int WriteMain(const std::uint8_t* buffer, int amount, sqlite3_int64 offset);

  int ReadJournal(std::uint8_t* buffer, int amount, sqlite3_int64 offset);
  int WriteJournal(const std::uint8_t* buffer, int amount, sqlite3_int64 offset);
  bool IsJournalImage(int amount, sqlite3_int64 offset);
  void NoteJournalBytes(const std::uint8_t* buffer, int amount, sqlite3_int64 offset);

  int ReadWal(std::uint8_t* buffer, int amount, sqlite3_int64 offset);
  int WriteWal(const std::uint8_t* buffer, int amount, sqlite3_int64 offset);
  std::uint32_t WalPageSize();
  bool IsWalFrameImage(int amount, sqlite3_int64 offset);
  bool IsWalWholeFrame(int amount, sqlite3_int64 offset);
  int WalFramePage(sqlite3_int64 image_offset, std::uint32_t& page);

  sqlite3_file* real_;
  CodecFileKind kind_;
  std::unique_ptr<PageCipher> cipher_;
  std::vector<std::uint8_t> scratch_;
  std::uint32_t page_size_ = 0;  // journal and WAL: from their header; 0 until known

  // Journal: the page number just read or written, and where its image must follow.
  sqlite3_int64 journal_image_offset_ = -1;
  std::uint32_t journal_image_page_ = 0;
  sqlite3_int64 journal_image_end_ = -1;  // a 4-byte field here is the record's checksum

  // WAL: the frame header this handle wrote last, for the image that follows it.
  sqlite3_int64 wal_header_offset_ = -1;
  std::uint32_t wal_header_page_ = 0;
};

}  // namespace db
