/*
 * Issues server certificates from two test authorities, turns each PEM chain into a list of DER
 * strings and asks VerifiesWithExtraCa whether a chain holds for a host, given one authority's
 * file as the extra one. A table covers accepted and refused combinations; the closing checks
 * cover an empty chain and bytes that are no certificate.
 */
#include "browser/certificate_check.h"

#include "support/temp_dir.h"
#include "support/test_ca.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

namespace {

// The DER certificates of a PEM chain file, leaf first.
std::vector<std::string> DerChain(const std::filesystem::path& pem) {
  std::vector<std::string> chain;
  FILE* file = std::fopen(pem.c_str(), "r");
  if (file == nullptr) {
    return chain;
  }
  // The read returns null at the end of the file, but also at a block it cannot parse, so a
  // damaged file yields a shorter chain and no error.
  while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer itself; the string copies the bytes, so the
    // buffer can go at once.
    const int size = i2d_X509(certificate, &der);
    if (size > 0) {
      chain.emplace_back(reinterpret_cast<char*>(der), static_cast<size_t>(size));
      OPENSSL_free(der);
    }
    X509_free(certificate);
  }
  std::fclose(file);
  return chain;
}

TEST(CertificateCheck, LetsThroughOnlyChainsOfTheExtraAuthorityForTheirName) {
  testing_support::TempDir dir;
  const testing_support::TestCa ours(dir.path(), "ours");
  const testing_support::TestCa theirs(dir.path(), "theirs");
  const auto ours_chain = DerChain(ours.IssueServerCert("127.0.0.1").cert);
  const auto named_chain = DerChain(ours.IssueServerCert("social.test").cert);
  const auto theirs_chain = DerChain(theirs.IssueServerCert("127.0.0.1").cert);
  // Cutting the leaf off with begin() + 1 needs a chain that is not empty, hence ASSERT.
  ASSERT_EQ(ours_chain.size(), 2u);
  const std::vector<std::string> leaf_only(ours_chain.begin(), ours_chain.begin() + 1);

  struct Case {
    const char* name;
    const std::vector<std::string>* chain;
    const char* host;
    std::filesystem::path ca_file;
    bool accepted;
  };
  // Each refused row differs from an accepted one in a single thing: the host, the issuer or the
  // authority file.
  const Case kCases[] = {
      {"ours, for its address", &ours_chain, "127.0.0.1", ours.ca_cert(), true},
      {"ours, the leaf alone", &leaf_only, "127.0.0.1", ours.ca_cert(), true},
      {"ours, for its name", &named_chain, "social.test", ours.ca_cert(), true},
      {"ours, for another name", &named_chain, "other.test", ours.ca_cert(), false},
      {"ours, for another address", &ours_chain, "127.0.0.2", ours.ca_cert(), false},
      {"another authority", &theirs_chain, "127.0.0.1", ours.ca_cert(), false},
      {"no extra authority", &ours_chain, "127.0.0.1", {}, false},
      {"a missing file", &ours_chain, "127.0.0.1", dir / "none.pem", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(browser::VerifiesWithExtraCa(*c.chain, c.host, c.ca_file), c.accepted);
  }
  EXPECT_FALSE(browser::VerifiesWithExtraCa({}, "127.0.0.1", ours.ca_cert()));
  EXPECT_FALSE(browser::VerifiesWithExtraCa({"not a certificate"}, "127.0.0.1", ours.ca_cert()));
}

}  // namespace
