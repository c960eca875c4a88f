/*
 * Reads past byte-order marks and replaces whole files by way of a temporary one. ReadXmlFile
 * relies on SkipByteOrderMark to place the stream; ReplaceFileContents uses WriteAll and keeps the
 * errno of the first step that failed.
 */
#include "config/config_file.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <istream>

namespace jwbase {
namespace {

// Writes all of `bytes` to `fd`, through short writes and interruptions.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SkipByteOrderMark(std::istream& in) {
  char mark[3];
  if (!in.read(mark, 2)) {
    return;
  }
  const auto byte = [&mark](int i) { return static_cast<unsigned char>(mark[i]); };
  // The two-byte marks are settled before a third byte is read, so that a stream holding nothing
  // else does not fail.
  if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) {
    return;
  }
  if (!in.read(mark + 2, 1)) {
    return;
  }
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    return;
  }
  in.seekg(0);
}

void ReadXmlFile(std::istream& in, boost::property_tree::ptree& tree) {
  SkipByteOrderMark(in);
  boost::property_tree::read_xml(in, tree);
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd == -1) {
    return false;
  }
  // The flush must come before the rename, or a crash could leave the final name on incomplete
  // data. errno is saved next because close and unlink may overwrite it.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int failure = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = failure;
  }
  return ok;
}

}  // namespace jwbase
