/*
 * Registers a SQLite VFS that hands its calls to the system's default VFS, but sends file reads
 * and writes through a CodecFile attached to each open file. The key arrives in a thread-local
 * pointer: ScopedDatabaseKey sets it, and the next main database open takes it in CipherFor.
 * Journal and WAL opens look up their main file instead and copy the key from its cipher. ShimOpen
 * publishes the method table only once the real file is open and, for a main database, its header
 * has been checked, so the other file methods can rely on a codec being there until ShimClose
 * frees it.
 */
#include "db/codec_vfs.h"

#include "db/codec_file.h"

#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <stdexcept>

namespace db {
namespace {

constexpr char kVfsName[] = "zarn-aes128";

// The key the next main database file opened on this thread takes; set by ScopedDatabaseKey.
thread_local const PageCipher::Key* t_next_database_key = nullptr;

// SQLite allocates szOsFile bytes per file: this header, then the default VFS's own file.
struct ShimFile {
  // Must stay the first member: SQLite holds a sqlite3_file* and the shim casts that same address
  // to ShimFile*.
  sqlite3_file base;
  CodecFile* codec;
};
// Rounds the header size up to the strictest alignment, so the default VFS's file starts at a
// valid address. With 16-byte alignment a 16-byte header gives offset 16, and a 24-byte one would
// give 32.
constexpr std::size_t kRealFileOffset = (sizeof(ShimFile) + alignof(std::max_align_t) - 1) /
                                        alignof(std::max_align_t) * alignof(std::max_align_t);

sqlite3_vfs* RealVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
// Valid only between a successful ShimOpen and ShimClose; outside that span `codec` is null.
CodecFile& Codec(sqlite3_file* file) { return *reinterpret_cast<ShimFile*>(file)->codec; }
sqlite3_file* Real(sqlite3_file* file) { return Codec(file).real(); }

int ShimClose(sqlite3_file* file) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // Taken out before the codec goes, since the codec holds the pointer to the real file. The codec
  // is freed whatever xClose answers, and that answer is still returned to SQLite.
  sqlite3_file* real = shim->codec->real();
  const int rc = real->pMethods->xClose(real);
  delete shim->codec;  // allocated by ShimOpen, which handed ownership to SQLite's file
  shim->codec = nullptr;
  shim->base.pMethods = nullptr;
  return rc;
}

int ShimRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Codec(file).Read(buffer, amount, offset);
}
int ShimWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  return Codec(file).Write(buffer, amount, offset);
}
int ShimTruncate(sqlite3_file* file, sqlite3_int64 size) {
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
int ShimSync(sqlite3_file* file, int flags) {
  return Real(file)->pMethods->xSync(Real(file), flags);
}
// The size needs no conversion: encryption adds no bytes to a page, so offsets and lengths are the
// same in the plain and the encrypted file. ShimTruncate relies on this too.
int ShimFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int ShimLock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xLock(Real(file), level);
}
int ShimUnlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}
int ShimCheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int ShimFileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int ShimSectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int ShimDeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
// The wal-index (-shm) holds no page content and stays plain.
int ShimShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}
int ShimShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShimShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShimShmUnmap(sqlite3_file* file, int delete_flag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), delete_flag);
}

// Version 2: no xFetch, so SQLite never maps the encrypted file into memory and reads it raw.
const sqlite3_io_methods kShimMethods = {2,
                                         ShimClose,
                                         ShimRead,
                                         ShimWrite,
                                         ShimTruncate,
                                         ShimSync,
                                         ShimFileSize,
                                         ShimLock,
                                         ShimUnlock,
                                         ShimCheckReservedLock,
                                         ShimFileControl,
                                         ShimSectorSize,
                                         ShimDeviceCharacteristics,
                                         ShimShmMap,
                                         ShimShmLock,
                                         ShimShmBarrier,
                                         ShimShmUnmap,
                                         nullptr,
                                         nullptr};

// Tests single bits because `flags` also carries the access mode: a main database opened
// read-write with create arrives as 0x100 | 0x2 | 0x4 = 0x106 and still gives kMainDb.
CodecFileKind KindOf(int flags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    return CodecFileKind::kMainDb;
  }
  if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) {
    return CodecFileKind::kJournal;
  }
  if ((flags & SQLITE_OPEN_WAL) != 0) {
    return CodecFileKind::kWal;
  }
  return CodecFileKind::kOther;  // temporary files, statement and super-journals
}

// A journal or WAL takes the key of the main database file it belongs to.
std::unique_ptr<PageCipher> CipherFor(CodecFileKind kind, sqlite3_filename name) {
  const PageCipher::Key* key = nullptr;
  if (kind == CodecFileKind::kMainDb) {
    key = t_next_database_key;
    // The key serves one open. A second main database opened while the same ScopedDatabaseKey is
    // alive, such as an attached one, finds null here and passes through plain.
    t_next_database_key = nullptr;
  } else if (kind != CodecFileKind::kOther && name != nullptr) {
    // This call accepts only a database, journal or WAL name that SQLite itself passed to xOpen,
    // which is why kOther and null names are kept out above.
    sqlite3_file* main = sqlite3_database_file_object(name);
    // The method table shows that the main file belongs to this VFS; only then may it be read as a
    // ShimFile. A main file without a cipher leaves `key` null, so its journal and WAL stay plain
    // as well.
    if (main != nullptr && main->pMethods == &kShimMethods && Codec(main).cipher() != nullptr) {
      key = &Codec(main).cipher()->key();
    }
  }
  return key != nullptr ? std::make_unique<PageCipher>(*key) : nullptr;
}

int ShimOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
             int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // SQLite calls xClose after a failed open only if pMethods is set. Clearing it first means that
  // no early return below can lead to ShimClose with a null codec.
  shim->base.pMethods = nullptr;
  shim->codec = nullptr;
  auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealFileOffset);
  sqlite3_vfs* real_vfs = RealVfs(vfs);
  const CodecFileKind kind = KindOf(flags);
  std::unique_ptr<CodecFile> codec;
  // SQLite calls this from C, so no exception may leave it. Building the codec before xOpen also
  // means that a failure here leaves no real file to close.
  try {
    codec = std::make_unique<CodecFile>(real, kind, CipherFor(kind, name));
  } catch (const std::bad_alloc&) {
    // Must be caught ahead of std::exception, its base class, or running out of memory would be
    // reported as SQLITE_CANTOPEN.
    return SQLITE_NOMEM;
  } catch (const std::exception&) {
    return SQLITE_CANTOPEN;
  }
  int rc = real_vfs->xOpen(real_vfs, name, real, flags, out_flags);
  if (rc == SQLITE_OK && kind == CodecFileKind::kMainDb) {
    // Has to follow xOpen, since the check reads through the real file.
    rc = codec->CheckMainHeader();
  }
  if (rc != SQLITE_OK) {
    // Reached with the real file open when the header check failed. A VFS may also set pMethods
    // although its xOpen failed, and then it expects a close. The codec is still held by the
    // unique_ptr and goes on return.
    if (real->pMethods != nullptr) {
      real->pMethods->xClose(real);
    }
    return rc;
  }
  shim->codec = codec.release();  // owned by SQLite's file from here; freed in ShimClose
  shim->base.pMethods = &kShimMethods;
  return SQLITE_OK;
}

// The default VFS must receive its own sqlite3_vfs, not the shim's: its methods may read their own
// pAppData, while the shim's holds the pointer to the real VFS. The calls below follow the same
// pattern.
int ShimDelete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return RealVfs(vfs)->xDelete(RealVfs(vfs), name, sync_dir);
}
int ShimAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return RealVfs(vfs)->xAccess(RealVfs(vfs), name, flags, out);
}
int ShimFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return RealVfs(vfs)->xFullPathname(RealVfs(vfs), name, size, out);
}
void* ShimDlOpen(sqlite3_vfs* vfs, const char* name) {
  return RealVfs(vfs)->xDlOpen(RealVfs(vfs), name);
}
void ShimDlError(sqlite3_vfs* vfs, int size, char* out) {
  RealVfs(vfs)->xDlError(RealVfs(vfs), size, out);
}
void (*ShimDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return RealVfs(vfs)->xDlSym(RealVfs(vfs), handle, symbol);
}
void ShimDlClose(sqlite3_vfs* vfs, void* handle) { RealVfs(vfs)->xDlClose(RealVfs(vfs), handle); }
int ShimRandomness(sqlite3_vfs* vfs, int size, char* out) {
  return RealVfs(vfs)->xRandomness(RealVfs(vfs), size, out);
}
int ShimSleep(sqlite3_vfs* vfs, int microseconds) {
  return RealVfs(vfs)->xSleep(RealVfs(vfs), microseconds);
}
int ShimCurrentTime(sqlite3_vfs* vfs, double* out) {
  return RealVfs(vfs)->xCurrentTime(RealVfs(vfs), out);
}
int ShimGetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return RealVfs(vfs)->xGetLastError(RealVfs(vfs), size, out);
}
int ShimCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return RealVfs(vfs)->xCurrentTimeInt64(RealVfs(vfs), out);
}

sqlite3_vfs* RegisterCodecVfs() {
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  // Version 2 is the first with xCurrentTimeInt64, which ShimCurrentTimeInt64 calls without a
  // check.
  if (real == nullptr || real->iVersion < 2) {
    throw std::runtime_error("SQLite has no usable default VFS");
  }
  // Static because SQLite keeps the pointer and links the struct into its list of VFSes. szOsFile
  // covers both parts of a file: a 16-byte header before a 120-byte real file makes 136. As
  // version 2, it leaves the three system-call entries at the end null.
  static sqlite3_vfs vfs = {2,
                            static_cast<int>(kRealFileOffset) + real->szOsFile,
                            real->mxPathname,
                            nullptr,
                            kVfsName,
                            real,
                            ShimOpen,
                            ShimDelete,
                            ShimAccess,
                            ShimFullPathname,
                            ShimDlOpen,
                            ShimDlError,
                            ShimDlSym,
                            ShimDlClose,
                            ShimRandomness,
                            ShimSleep,
                            ShimCurrentTime,
                            ShimGetLastError,
                            ShimCurrentTimeInt64,
                            nullptr,
                            nullptr,
                            nullptr};
  // Not made the default, so connections that name no VFS keep using the system's own.
  if (sqlite3_vfs_register(&vfs, /*makeDflt=*/0) != SQLITE_OK) {
    throw std::runtime_error("cannot register the database codec");
  }
  return &vfs;
}

}  // namespace

// If registration throws, the static stays uninitialised and the next call tries again.
const char* CodecVfsName() {
  static const sqlite3_vfs* const vfs = RegisterCodecVfs();  // thread-safe, once
  return vfs->zName;
}

// Stores only the address, so `key` must live until the database is open; CipherFor then copies it
// into the cipher. Scopes do not stack: an inner one replaces the pointer, and its end clears it
// instead of restoring the outer key.
ScopedDatabaseKey::ScopedDatabaseKey(const PageCipher::Key& key) { t_next_database_key = &key; }

// Needed when no main database was opened in the scope: a later open on this thread would
// otherwise follow a pointer to a key that may be gone. Must run on the thread that ran the
// constructor.
ScopedDatabaseKey::~ScopedDatabaseKey() { t_next_database_key = nullptr; }

}  // namespace db
