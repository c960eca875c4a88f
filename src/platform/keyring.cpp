#include "platform/keyring.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace platform {
namespace {

const SecretSchema* ZarnSchema() {
  static const SecretSchema schema = {"org.zarn.Secret",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct SecretPasswordFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using SecretPassword = std::unique_ptr<gchar, SecretPasswordFree>;

// The fallback file holds one secret per line: the name and the secret in hexadecimal,
// separated by one blank, so that no byte of either can break the line structure.
std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0f]);
  }
  return out;
}

std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(high << 4 | low));
  }
  return out;
}

std::map<std::string, std::string> ReadFallbackFile(const std::filesystem::path& path) {
  std::map<std::string, std::string> secrets;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto blank = line.find(' ');
    if (blank == std::string::npos) {
      continue;
    }
    auto name = FromHex(line.substr(0, blank));
    auto secret = FromHex(line.substr(blank + 1));
    if (name && secret) {
      secrets.emplace(std::move(*name), std::move(*secret));
    }
  }
  return secrets;
}

// Writes a fresh file of mode 0600 beside the old one and renames it over it, so that a
// failed write leaves the previous secrets in place and the file is never readable by others.
bool WriteFallbackFile(const std::filesystem::path& path,
                       const std::map<std::string, std::string>& secrets) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  const std::filesystem::path temp = path.string() + ".tmp";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  std::ostringstream text;
  for (const auto& [name, secret] : secrets) {
    text << ToHex(name) << ' ' << ToHex(secret) << '\n';
  }
  const std::string bytes = text.str();
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t written = 0;
  while (ok && written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    ok = n > 0;
    if (ok) {
      written += static_cast<size_t>(n);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

Keyring::Keyring(std::string application, std::filesystem::path fallback_file, Backend backend)
    : application_(std::move(application)),
      fallback_file_(std::move(fallback_file)),
      secret_service_available_(backend == Backend::kSecretServiceOrFile) {}

bool Keyring::Store(const std::string& name, const std::string& secret) {
  if (secret_service_available_) {
    GError* raw_error = nullptr;
    const std::string label = "Zarn: " + name;
    const gboolean stored = secret_password_store_sync(
        ZarnSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &raw_error,
        "application", application_.c_str(), "name", name.c_str(), nullptr);
    GErrorPtr error(raw_error);
    if (stored && !error) {
      // A copy left in the file from a time without keyring would shadow nothing but would
      // keep an old secret on disk.
      auto secrets = ReadFallbackFile(fallback_file_);
      if (secrets.erase(name) > 0) {
        WriteFallbackFile(fallback_file_, secrets);
      }
      return true;
    }
    secret_service_available_ = false;
  }
  auto secrets = ReadFallbackFile(fallback_file_);
  secrets[name] = secret;
  return WriteFallbackFile(fallback_file_, secrets);
}

std::optional<std::string> Keyring::Lookup(const std::string& name) {
  if (secret_service_available_) {
    GError* raw_error = nullptr;
    SecretPassword found(secret_password_lookup_sync(ZarnSchema(), nullptr, &raw_error,
                                                     "application", application_.c_str(), "name",
                                                     name.c_str(), nullptr));
    GErrorPtr error(raw_error);
    if (error) {
      secret_service_available_ = false;
    } else if (found) {
      return std::string(found.get());
    }
  }
  const auto secrets = ReadFallbackFile(fallback_file_);
  const auto it = secrets.find(name);
  if (it == secrets.end()) {
    return std::nullopt;
  }
  return it->second;
}

bool Keyring::Remove(const std::string& name) {
  bool ok = true;
  if (secret_service_available_) {
    GError* raw_error = nullptr;
    secret_password_clear_sync(ZarnSchema(), nullptr, &raw_error, "application",
                               application_.c_str(), "name", name.c_str(), nullptr);
    GErrorPtr error(raw_error);
    if (error) {
      secret_service_available_ = false;
      ok = false;
    }
  }
  auto secrets = ReadFallbackFile(fallback_file_);
  if (secrets.erase(name) > 0) {
    ok = WriteFallbackFile(fallback_file_, secrets) && ok;
  }
  return ok;
}

}  // namespace platform
