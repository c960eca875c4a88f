#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// A certificate authority made fresh for one test, and server certificates that it signs.
// Files are PEM, written into the folder given to the constructor.
class TestCa {
 public:
  struct Issued {
    std::filesystem::path cert;  // the leaf, then the CA certificate (a full chain)
    std::filesystem::path key;
  };

  // Writes "<name>-ca.pem" and "<name>-ca.key" into `folder`.
  TestCa(const std::filesystem::path& folder, const std::string& name = "zarn-test");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  [[nodiscard]] const std::filesystem::path& ca_cert() const { return ca_cert_; }

  // A server certificate for `host_name` (as subjectAltName DNS, or IP when it is an address).
  [[nodiscard]] Issued IssueServerCert(const std::string& host_name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path folder_;
  std::filesystem::path ca_cert_;
};

}  // namespace testing_support
