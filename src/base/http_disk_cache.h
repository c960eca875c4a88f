#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace jwbase {

// The HTTP disk cache: one file per URL in a folder, kept under a size limit by dropping the
// least recently written entries. Used only on the HTTP thread of HttpKeeper.
class HttpDiskCache {
 public:
  HttpDiskCache(std::filesystem::path folder, std::int64_t size_limit);

  // Creates the folder and counts what is in it already.
  void Init();

  // The stored body of `url` while it is fresh; a stale entry is dropped.
  [[nodiscard]] std::optional<std::string> Lookup(const std::string& url, std::time_t now);

  // Keeps `body` for `url` until `expires`; entries larger than the limit are not kept.
  void Store(const std::string& url, const std::string& body, std::time_t expires);

  // How long a 200 answer with these header values may be served from the cache; nullopt
  // when it must not be kept (no-store, no-cache, private, or no freshness given).
  [[nodiscard]] static std::optional<std::time_t> FreshUntil(const std::string& cache_control,
                                                             const std::string& expires,
                                                             const std::string& date,
                                                             std::time_t now);

  [[nodiscard]] std::int64_t used_bytes() const { return used_; }

 private:
  [[nodiscard]] std::filesystem::path EntryPath(const std::string& url) const;
  void Remove(const std::filesystem::path& path);
  void TrimTo(std::int64_t limit);

  std::filesystem::path folder_;
  std::int64_t limit_;
  std::int64_t used_ = 0;
};

}  // namespace jwbase
