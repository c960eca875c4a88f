/*
 * Sits between SQLite and a real file handle and encrypts page contents on the way out and
 * decrypts them on the way in. Read and Write pick a path by file kind. The main file goes by
 * offset alone, while the journal and the log also carry plain headers and page numbers, which are
 * watched as they pass to learn the page size and which page the next image belongs to. That
 * remembered state makes the order of calls on a handle matter. Without a cipher, reads and writes
 * go straight through.
 */
#include "db/codec_file.h"

#include <cstring>
#include <exception>
#include <new>

namespace db {
namespace {

constexpr std::uint32_t kMinPageSize = 512;
constexpr std::uint32_t kMaxPageSize = 65536;
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its NUL: the file's first 16 bytes
// The array size counts the closing NUL, so this is 15 + 1 = 16.
constexpr std::size_t kMagicSize = sizeof(kSqliteMagic);
constexpr std::size_t kBlock = PageCipher::kBlockSize;
constexpr sqlite3_int64 kJournalPageSizeOffset = 24;
constexpr int kJournalHeaderMin = 28;
constexpr int kWalHeaderSize = 32;
constexpr sqlite3_int64 kWalPageSizeOffset = 8;
constexpr int kWalFrameHeaderSize = 24;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool IsPageSize(std::uint32_t size) {
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 4608 & 4607 is
  // not.
  return size >= kMinPageSize && size <= kMaxPageSize && (size & (size - 1)) == 0;
}

bool IsWholePage(int amount, sqlite3_int64 offset) {
  // 4096 bytes at 8192 are a whole page; 100 bytes at 0 are not, and neither are 4096 bytes at
  // 512.
  return amount > 0 && IsPageSize(static_cast<std::uint32_t>(amount)) && offset % amount == 0;
}

std::uint32_t PageAt(sqlite3_int64 offset, std::uint32_t page_size) {
  // SQLite numbers pages from 1, so offset 8192 with pages of 4096 is page 3.
  return static_cast<std::uint32_t>(offset / page_size) + 1;
}

// Runs a codec step, turning what C++ throws into the I/O error SQLite expects.
template <typename Step>
int Guarded(int io_error, Step step) {
  // SQLite is C code, so no exception may pass through it. bad_alloc derives from std::exception
  // and must be caught first to keep its own error code.
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return SQLITE_IOERR_NOMEM;
  } catch (const std::exception&) {
    return io_error;
  }
}

}  // namespace

// The cipher is owned, but the real file is only pointed to and must stay open as long as calls
// come through this object.
CodecFile::CodecFile(sqlite3_file* real, CodecFileKind kind, std::unique_ptr<PageCipher> cipher)
    : real_(real), kind_(kind), cipher_(std::move(cipher)) {}

int CodecFile::RealRead(void* buffer, int amount, sqlite3_int64 offset) {
  return real_->pMethods->xRead(real_, buffer, amount, offset);
}

int CodecFile::RealWrite(const void* buffer, int amount, sqlite3_int64 offset) {
  return real_->pMethods->xWrite(real_, buffer, amount, offset);
}

// The buffer is shared by the methods of this handle and only grows. Its content lasts until the
// next use, and a larger request may move it, so a pointer from here must not be kept across
// another call.
std::uint8_t* CodecFile::Scratch(std::size_t size) {
  if (scratch_.size() < size) {
    scratch_.resize(size);
  }
  return scratch_.data();
}

int CodecFile::Read(void* buffer, int amount, sqlite3_int64 offset) {
  if (!cipher_ || kind_ == CodecFileKind::kOther) {
    return RealRead(buffer, amount, offset);
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  return Guarded(SQLITE_IOERR_READ, [&] {
    switch (kind_) {
      case CodecFileKind::kMainDb:
        return ReadMain(bytes, amount, offset);
      case CodecFileKind::kJournal:
        return ReadJournal(bytes, amount, offset);
      case CodecFileKind::kWal:
        return ReadWal(bytes, amount, offset);
      case CodecFileKind::kOther:
        break;
    }
    return RealRead(buffer, amount, offset);
  });
}

int CodecFile::Write(const void* buffer, int amount, sqlite3_int64 offset) {
  if (!cipher_ || kind_ == CodecFileKind::kOther) {
    return RealWrite(buffer, amount, offset);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  return Guarded(SQLITE_IOERR_WRITE, [&] {
    switch (kind_) {
      case CodecFileKind::kMainDb:
        return WriteMain(bytes, amount, offset);
      case CodecFileKind::kJournal:
        return WriteJournal(bytes, amount, offset);
      case CodecFileKind::kWal:
        return WriteWal(bytes, amount, offset);
      case CodecFileKind::kOther:
        break;
    }
    return RealWrite(buffer, amount, offset);
  });
}

int CodecFile::CheckMainHeader() {
  return Guarded(SQLITE_IOERR_READ, [&] {
    sqlite3_int64 size = 0;
    int rc = real_->pMethods->xFileSize(real_, &size);
    // An empty file is a new database with no header yet, so it passes as SQLITE_OK.
    if (rc != SQLITE_OK || size == 0) {
      return rc;
    }
    std::uint8_t magic[kMagicSize];
    // With a cipher, the magic matches only if the first block decrypts properly, so a wrong key
    // ends as SQLITE_NOTADB, just as a foreign file does.
    rc = cipher_ ? ReadPartOfMainPage(magic, kMagicSize, 0) : RealRead(magic, kMagicSize, 0);
    if (rc == SQLITE_IOERR_SHORT_READ) {
      return SQLITE_NOTADB;
    }
    if (rc != SQLITE_OK) {
      return rc;
    }
    return std::memcmp(magic, kSqliteMagic, kMagicSize) == 0 ? SQLITE_OK : SQLITE_NOTADB;
  });
}

// --- main database file --------------------------------------------------------------------

int CodecFile::ReadMain(std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  if (!IsWholePage(amount, offset)) {
    return ReadPartOfMainPage(buffer, amount, offset);
  }
  const int rc = RealRead(buffer, amount, offset);
  if (rc == SQLITE_IOERR_SHORT_READ) {
    std::memset(buffer, 0, static_cast<std::size_t>(amount));  // a torn page is no page
  } else if (rc == SQLITE_OK) {
    cipher_->DecryptPage(PageAt(offset, static_cast<std::uint32_t>(amount)), buffer, buffer,
                         static_cast<std::size_t>(amount));
  }
  return rc;
}

// SQLite reads parts of page 1 (the 100-byte header, the 16 bytes at 24) before it knows the
// page size, and parts of no other page. Within the first 512 bytes (page 1 at any page size)
// CBC lets any run of blocks be decrypted from the ciphertext block before it.
int CodecFile::ReadPartOfMainPage(std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  const auto begin = static_cast<std::size_t>(offset);
  const std::size_t end = begin + static_cast<std::size_t>(amount);
  // The conversion to an unsigned type above may have wrapped a negative offset, so the sign is
  // tested here before begin or end is used for reading.
  if (offset < 0 || end > kMinPageSize) {
    return SQLITE_IOERR_READ;
  }
  const std::size_t first_block = begin / kBlock;
  const std::size_t end_block = (end + kBlock - 1) / kBlock;
  // Reading starts one block early, because CBC needs the preceding ciphertext block. With 16-byte
  // blocks, 16 bytes at 24 cover blocks 1 and 2: 48 bytes are read from 0, 32 are decrypted, and
  // the copy starts 8 bytes into them.
  const std::size_t read_from = first_block > 0 ? (first_block - 1) * kBlock : 0;
  const std::size_t read_size = end_block * kBlock - read_from;
  std::uint8_t* cipher_text = Scratch(read_size);
  const int rc =
      RealRead(cipher_text, static_cast<int>(read_size), static_cast<sqlite3_int64>(read_from));
  if (rc != SQLITE_OK) {
    std::memset(buffer, 0, static_cast<std::size_t>(amount));
    return rc;
  }
  // For the first block of the page there is no preceding ciphertext, which the null pointer tells
  // the cipher.
  const std::uint8_t* previous = first_block > 0 ? cipher_text : nullptr;
  std::uint8_t* blocks = cipher_text + (first_block > 0 ? kBlock : 0);
  cipher_->DecryptBlocks(/*page=*/1, previous, blocks, blocks, (end_block - first_block) * kBlock);
  std::memcpy(buffer, blocks + (begin - first_block * kBlock), static_cast<std::size_t>(amount));
  return SQLITE_OK;
}

int CodecFile::WriteMain(const std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  if (!IsWholePage(amount, offset)) {
    return SQLITE_IOERR_WRITE;  // nothing but whole pages may reach an encrypted file
  }
  const auto size = static_cast<std::uint32_t>(amount);
  // The buffer belongs to SQLite, which goes on using the plain page, so the ciphertext needs
  // memory of its own.
  std::uint8_t* cipher_text = Scratch(size);
  cipher_->EncryptPage(PageAt(offset, size), buffer, cipher_text, size);
  return RealWrite(cipher_text, amount, offset);
}

// --- rollback journal ----------------------------------------------------------------------

int CodecFile::ReadJournal(std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  // This has to be settled before the bytes are noted, as noting them replaces the expected image
  // position. A failed read returns early and leaves that expectation in place.
  const bool image = IsJournalImage(amount, offset);
  const int rc = RealRead(buffer, amount, offset);
  if (rc != SQLITE_OK) {
    return rc;
  }
  if (image) {
    cipher_->DecryptPage(journal_image_page_, buffer, buffer, static_cast<std::size_t>(amount));
    // The record's checksum starts here. With a record at 512 and pages of 4096, the page number
    // is at 512, the image at 516, the checksum at 4612 and the next page number at 4616.
    journal_image_end_ = offset + amount;
    journal_image_offset_ = -1;
  } else {
    NoteJournalBytes(buffer, amount, offset);
  }
  return SQLITE_OK;
}

int CodecFile::WriteJournal(const std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  if (!IsJournalImage(amount, offset)) {
    // Headers, page numbers and checksums go out plain, since they are needed to find the images
    // again.
    NoteJournalBytes(buffer, amount, offset);
    return RealWrite(buffer, amount, offset);
  }
  std::uint8_t* cipher_text = Scratch(static_cast<std::size_t>(amount));
  cipher_->EncryptPage(journal_image_page_, buffer, cipher_text, static_cast<std::size_t>(amount));
  journal_image_end_ = offset + amount;
  journal_image_offset_ = -1;
  return RealWrite(cipher_text, amount, offset);
}

// An image is the page-sized run right after a record's page number. The header's page size
// is read from the file when this handle has not seen the header go by.
bool CodecFile::IsJournalImage(int amount, sqlite3_int64 offset) {
  // Both the place and the size must fit: the access has to start right behind the last noted page
  // number.
  if (offset != journal_image_offset_ || !IsPageSize(static_cast<std::uint32_t>(amount))) {
    return false;
  }
  if (page_size_ == 0) {
    std::uint8_t field[4];
    if (RealRead(field, sizeof field, kJournalPageSizeOffset) == SQLITE_OK) {
      page_size_ = BigEndian32(field);
    }
  }
  // If the header could not be read, page_size_ is still 0, which no valid amount equals, so the
  // answer is false.
  return static_cast<std::uint32_t>(amount) == page_size_;
}

void CodecFile::NoteJournalBytes(const std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  if (offset == 0 && amount >= kJournalHeaderMin) {
    // The page size is taken from the header whether it passes in one piece or, as in the next
    // branch, as a single field.
    page_size_ = BigEndian32(buffer + kJournalPageSizeOffset);
  } else if (offset == kJournalPageSizeOffset && amount == 4) {
    page_size_ = BigEndian32(buffer);
  }
  // Four bytes at the end of the last image are its checksum, not a page number. Other four-byte
  // header fields do get noted here, but they have no effect unless a page-sized access follows
  // directly behind them.
  if (amount == 4 && offset != journal_image_end_) {
    journal_image_offset_ = offset + 4;
    journal_image_page_ = BigEndian32(buffer);
  } else {
    journal_image_offset_ = -1;
  }
}

// --- write-ahead log -----------------------------------------------------------------------

int CodecFile::ReadWal(std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  int rc = RealRead(buffer, amount, offset);
  if (rc != SQLITE_OK) {
    return rc;
  }
  if (offset == 0 && amount >= kWalHeaderSize) {
    page_size_ = BigEndian32(buffer + kWalPageSizeOffset);
  } else if (IsWalFrameImage(amount, offset)) {
    // Dropping the remembered header makes WalFramePage below read the page number from disk.
    wal_header_offset_ = -1;  // what this handle wrote may since have been overwritten
    std::uint32_t page = 0;
    rc = WalFramePage(offset, page);
    if (rc == SQLITE_OK) {
      cipher_->DecryptPage(page, buffer, buffer, static_cast<std::size_t>(amount));
    }
  } else if (IsWalWholeFrame(amount, offset)) {
    // The frame header stays plain and begins with the page number, so one read holds all that is
    // needed; only the part behind the header is decrypted, in place.
    cipher_->DecryptPage(BigEndian32(buffer), buffer + kWalFrameHeaderSize,
                         buffer + kWalFrameHeaderSize, page_size_);
  }
  return rc;
}

int CodecFile::WriteWal(const std::uint8_t* buffer, int amount, sqlite3_int64 offset) {
  if (offset == 0 && amount == kWalHeaderSize) {
    page_size_ = BigEndian32(buffer + kWalPageSizeOffset);
    return RealWrite(buffer, amount, offset);
  }
  if (amount == kWalFrameHeaderSize) {
    // The image write that follows looks for its header at exactly this offset, so it finds the
    // page number without another read.
    wal_header_offset_ = offset;
    wal_header_page_ = BigEndian32(buffer);
    return RealWrite(buffer, amount, offset);
  }
  if (!IsWalFrameImage(amount, offset)) {
    return SQLITE_IOERR_WRITE;  // SQLite writes nothing else; page bytes must not go out plain
  }
  std::uint32_t page = 0;
  const int rc = WalFramePage(offset, page);
  if (rc != SQLITE_OK) {
    return rc;
  }
  std::uint8_t* cipher_text = Scratch(static_cast<std::size_t>(amount));
  cipher_->EncryptPage(page, buffer, cipher_text, static_cast<std::size_t>(amount));
  return RealWrite(cipher_text, amount, offset);
}

std::uint32_t CodecFile::WalPageSize() {
  // A handle that has not seen the header pass fetches the size itself. After a failed read the
  // field stays 0, so the next call tries again.
  if (page_size_ == 0) {
    std::uint8_t field[4];
    if (RealRead(field, sizeof field, kWalPageSizeOffset) == SQLITE_OK) {
      page_size_ = BigEndian32(field);
    }
  }
  // An answer of 0 makes both frame tests below fail, so a damaged size never serves as a divisor
  // or a length.
  return IsPageSize(page_size_) ? page_size_ : 0;
}

bool CodecFile::IsWalFrameImage(int amount, sqlite3_int64 offset) {
  const std::uint32_t page_size = WalPageSize();
  // With pages of 4096 the first image is at 32 + 24 = 56 and the next ones follow every 4120
  // bytes, at 4176 and 8296.
  const sqlite3_int64 first_image = kWalHeaderSize + kWalFrameHeaderSize;
  return page_size != 0 && static_cast<std::uint32_t>(amount) == page_size &&
         offset >= first_image && (offset - first_image) % (page_size + kWalFrameHeaderSize) == 0;
}

bool CodecFile::IsWalWholeFrame(int amount, sqlite3_int64 offset) {
  const std::uint32_t page_size = WalPageSize();
  // Whole frames start 24 bytes before their images: at 32, 4152 and so on for pages of 4096.
  return page_size != 0 && static_cast<std::uint32_t>(amount) == page_size + kWalFrameHeaderSize &&
         offset >= kWalHeaderSize &&
         (offset - kWalHeaderSize) % (page_size + kWalFrameHeaderSize) == 0;
}

// The frame header on disk names the page. A writer takes the header it has just written from
// memory, once; readers never see a frame being rewritten, so the disk copy is current.
int CodecFile::WalFramePage(sqlite3_int64 image_offset, std::uint32_t& page) {
  const sqlite3_int64 header_offset = image_offset - kWalFrameHeaderSize;
  if (header_offset == wal_header_offset_) {
    wal_header_offset_ = -1;
    page = wal_header_page_;
    return SQLITE_OK;
  }
  std::uint8_t field[4];
  const int rc = RealRead(field, sizeof field, header_offset);
  page = BigEndian32(field);
  // SQLite can take a short read for the end of the file, but here the image was read and only its
  // page number is missing, so it is reported as a real error. The caller may use page only after
  // SQLITE_OK.
  return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_READ : rc;
}

}  // namespace db
