/*
 * Finds the tests' data files below two folders set at build time, copies them, and reads, writes
 * and hashes whole files.
 */
#include "support/fixtures.h"

#include <QCryptographicHash>
#include <QFile>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

std::filesystem::path FixturePath(const std::filesystem::path& rel) {
  return std::filesystem::path(ZARN_FIXTURES_DIR) / rel;
}

std::filesystem::path SharedFixturePath(const std::filesystem::path& rel) {
  return std::filesystem::path(ZARN_SHARED_DIR) / "fixtures" / rel;
}

std::filesystem::path CopyFixture(const std::filesystem::path& source,
                                  const std::filesystem::path& folder) {
  const auto target = folder / source.filename();
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  // copy_file() carries over the source's mode, so the copy of a read-only fixture could not be
  // written; the mode is replaced by read and write for the owner alone.
  std::filesystem::permissions(
      target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  return target;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this check also catches a path that
  // could not be opened.
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string Sha256HexOfFile(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) {
    // An empty file still has a digest of 64 digits, so an empty answer means that the file could
    // not be opened.
    return {};
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result().toHex().toStdString();
}

}  // namespace testing_support
