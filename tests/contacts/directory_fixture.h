#pragma once

// Organization directories for the tests and benches: the documents, and their encryption as
// the directory server does it (AES-256 in ECB mode with the usual fill bytes), or raw for the
// fill-byte faults.

#include "config/config_impl.h"
#include "contacts/organization.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace directory_fixture {

// The key in the form of its setting; kTestKey is the same key as bytes.
inline constexpr char kTestKeyHex[] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline std::array<uint8_t, 32> TestKey() {
  std::array<uint8_t, 32> key{};
  for (int i = 0; i < 32; ++i) key[size_t(i)] = uint8_t(i);
  return key;
}

// The directory settings of one test: its address, key and provider domain.
class ScopedDirectoryConfig {
 public:
  ScopedDirectoryConfig(const std::string& address, const std::string& key_hex) {
    jwbase::AppConfig().SetValue(contacts::kOrganizationKey, address);
    jwbase::AppConfig().SetValue(contacts::kOrganizationCipherKey, key_hex);
    jwbase::AppConfig().SetValue(contacts::kOrganizationDomainKey, std::string("org.example"));
  }
  ~ScopedDirectoryConfig() {
    for (const char* key : {contacts::kOrganizationKey, contacts::kOrganizationCipherKey,
                            contacts::kOrganizationDomainKey}) {
      jwbase::AppConfig().SetValue(key, std::string());
    }
  }
  ScopedDirectoryConfig(const ScopedDirectoryConfig&) = delete;
  ScopedDirectoryConfig& operator=(const ScopedDirectoryConfig&) = delete;
};

// Encrypts `bytes`; with `fill` the usual fill bytes are added first, else `bytes` must be whole
// blocks already.
inline std::string EncryptDirectoryBytes(const std::array<uint8_t, 32>& key,
                                         const std::string& bytes, bool fill = true) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx.get(), fill ? 1 : 0);
  std::string out(bytes.size() + 16, '\0');
  int n = 0;
  int tail = 0;
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  out.resize(size_t(n + tail));
  return out;
}

// A directory of 5 persons: one at the top, two in Sales and one in each of its two sub-units,
// an empty unit, and elements and attributes the reader ignores.
inline std::string SampleDirectoryXml() {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<organization name=\"Example Co.\" groupname=\"example-co\" addr=\"1 Road\" "
         "phone=\"010-1\" colour=\"blue\">"
         "<person email=\"boss@x.org\" office=\"CEO\" name=\"Boss\" brimlowid=\"-1000\"/>"
         "<organ name=\"Sales\">"
         "<person email=\"a@x.org\" office=\"Engineer\" name=\"Ann\" brimlowid=\"-11\">"
         "Desk 1</person>"
         "<note>ignored</note>"
         "<organ name=\"East\"><person email=\"c@x.org\" mobile=\"139\" phone=\"010-2\" "
         "name=\"Cid\" brimlowid=\"-13\"/></organ>"
         "<person email=\"b@x.org\" name=\"Bea\" brimlowid=\"-12\"/>"
         "<organ name=\"West\"><person email=\"d@x.org\" name=\"Dan\" brimlowid=\"-14\"/></organ>"
         "</organ>"
         "<organ name=\"Archive\"/>"
         "</organization>";
}

// A directory of `persons` persons spread over `units` units of one level below the root.
inline std::string LargeDirectoryXml(int persons, int units) {
  std::string xml = "<organization name=\"Big\" groupname=\"big\">";
  const int per_unit = persons / units;
  for (int u = 0; u < units; ++u) {
    xml += "<organ name=\"Unit " + std::to_string(u) + "\">";
    for (int p = 0; p < per_unit; ++p) {
      const std::string id = std::to_string(20000 + u * per_unit + p);
      xml += "<person email=\"p" + id + "@x.org\" office=\"Engineer\" name=\"Person " + id +
             "\" brimlowid=\"-" + id + "\"/>";
    }
    xml += "</organ>";
  }
  return xml + "</organization>";
}

}  // namespace directory_fixture
