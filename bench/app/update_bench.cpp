// The automatic update's costs. ApplyPendingUpdate runs before every start: with an empty update
// folder and with 50 unrelated files it should take 2 ms or less. Verifying a downloaded package
// (SHA-1, SHA-256 and the signature) should take 1.3 times a plain SHA-256 of the same 100 MiB
// file or less; compare VerifyPackage with PlainSha256.
#include "support/temp_dir.h"
#include "update/auto_update.h"
#include "update/package_check.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPackageBytes = std::size_t{100} << 20;

void ApplyPendingUpdate(benchmark::State& state) {
  const testing_support::TempDir temp;
  fs::create_directories(temp / "app");
  fs::create_directories(temp / "config/Zarn");
  for (int i = 0; i < state.range(0); ++i) {
    std::ofstream(temp / "config/Zarn" / ("unrelated-" + std::to_string(i) + ".txt")) << i;
  }
  // A key, so that the whole path runs: a key of zeros signs nothing that is found.
  update::AutoUpdate update("Zarn", "1.127", temp / "config",
                            {temp / "app", "zarn", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="});
  for (auto _ : state) {
    benchmark::DoNotOptimize(update.ApplyPendingUpdate());
  }
}
BENCHMARK(ApplyPendingUpdate)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

const fs::path& PackageFile() {
  static const testing_support::TempDir temp;
  static const fs::path path = [] {
    const fs::path file = temp / "complete_1.128.mar";
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < kPackageBytes / block.size(); ++i) {
      for (std::size_t j = 0; j < block.size(); j += 64) {
        block[j] = static_cast<char>(i + j);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // A signature of the right size, so that the check reads the whole package.
    std::ofstream(update::SignaturePath(file), std::ios::binary) << std::string(64, '\0');
    return file;
  }();
  return path;
}

void PlainSha256(benchmark::State& state) {
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::ifstream in(PackageFile(), std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
      EVP_DigestUpdate(context, block.data(), static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(PlainSha256)->Unit(benchmark::kMillisecond);

void VerifyPackage(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(update::CheckPackage(
        PackageFile(), {"", "", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}));
  }
}
BENCHMARK(VerifyPackage)->Unit(benchmark::kMillisecond);

}  // namespace
