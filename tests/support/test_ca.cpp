/*
 * Builds X.509 certificates in memory with OpenSSL and writes them as PEM. The constructor makes a
 * self-signed CA and keeps its key and certificate in Impl, and IssueServerCert signs server
 * certificates with them. NewCert fills in what both kinds share and leaves issuer, extensions and
 * signature to its caller. Signing comes after all of those, because the signature covers them.
 */
#include "support/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileClose {
  void operator()(FILE* f) const { fclose(f); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using File = std::unique_ptr<FILE, FileClose>;

void Check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("test CA: ") + what);
  }
}

Pkey NewKey() {
  Pkey key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Values such as "hash" and "keyid:always" are worked out from the certificates set here, so the
  // subject must already have its public key.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  // X509_add_ext adds a copy, so `ext` is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Cert NewCert(const std::string& common_name, EVP_PKEY* key, long serial) {
  Cert cert(X509_new());
  // The field counts from zero: 2 means version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, which tolerates a clock slightly behind, until seven days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  return cert;
}

void WriteCert(const std::filesystem::path& path, X509* cert, bool append) {
  File f(fopen(path.c_str(), append ? "a" : "w"));
  Check(f && PEM_write_X509(f.get(), cert) == 1, "writing a certificate");
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
  File f(fopen(path.c_str(), "w"));
  Check(f && PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing a key");
}

bool IsIpAddress(const std::string& text) {
  unsigned char buf[16];
  return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

}  // namespace

struct TestCa::Impl {
  Pkey key;
  Cert cert;
  // Serials must differ within one issuer; the CA itself has 1. Mutable because IssueServerCert is
  // const.
  mutable long next_serial = 2;
};

TestCa::TestCa(const std::filesystem::path& folder, const std::string& name)
    : impl_(std::make_unique<Impl>()), folder_(folder) {
  impl_->key = NewKey();
  impl_->cert = NewCert(name + " CA", impl_->key.get(), 1);
  // Issuer and subject are the same name, as a self-signed root needs.
  X509_set_issuer_name(impl_->cert.get(), X509_get_subject_name(impl_->cert.get()));
  AddExtension(impl_->cert.get(), impl_->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(impl_->cert.get(), impl_->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The server certificates' "keyid:always" copies this identifier from the CA, so issuing would
  // fail without it.
  AddExtension(impl_->cert.get(), impl_->cert.get(), NID_subject_key_identifier, "hash");
  Check(X509_sign(impl_->cert.get(), impl_->key.get(), EVP_sha256()) > 0, "signing the CA");
  ca_cert_ = folder_ / (name + "-ca.pem");
  WriteCert(ca_cert_, impl_->cert.get(), /*append=*/false);
  WriteKey(folder_ / (name + "-ca.key"), impl_->key.get());
}

TestCa::~TestCa() = default;

TestCa::Issued TestCa::IssueServerCert(const std::string& host_name) const {
  Pkey key = NewKey();
  Cert cert = NewCert(host_name, key.get(), impl_->next_serial++);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(impl_->cert.get()));
  AddExtension(cert.get(), impl_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), impl_->cert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), impl_->cert.get(), NID_authority_key_identifier, "keyid:always");
  AddExtension(cert.get(), impl_->cert.get(), NID_subject_alt_name,
               (IsIpAddress(host_name) ? "IP:" : "DNS:") + host_name);
  Check(X509_sign(cert.get(), impl_->key.get(), EVP_sha256()) > 0, "signing a server cert");
  // The files are named after the host, so a second certificate for the same host overwrites the
  // first.
  Issued issued{folder_ / (host_name + ".pem"), folder_ / (host_name + ".key")};
  WriteCert(issued.cert, cert.get(), /*append=*/false);
  WriteCert(issued.cert, impl_->cert.get(), /*append=*/true);
  WriteKey(issued.key, key.get());
  return issued;
}

}  // namespace testing_support
