/*
 * Verifies a server's certificate chain with OpenSSL, taking the authorities of one PEM file as
 * the only trust anchors. The store, the leaf and the intermediates are set up first, then joined
 * in a verification context that also checks the server purpose and the host name. Failure at any
 * of these steps answers false, except that an intermediate that cannot be parsed is skipped.
 */
#include "browser/certificate_check.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace browser {
namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct ContextFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

std::unique_ptr<X509, X509Free> FromDer(const std::string& der) {
  // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a local one.
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  return std::unique_ptr<X509, X509Free>(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
}

}  // namespace

bool VerifiesWithExtraCa(const std::vector<std::string>& der_chain, const std::string& host_name,
                         const std::filesystem::path& ca_file) {
  if (der_chain.empty() || host_name.empty() || ca_file.empty()) {
    return false;
  }
  const std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  if (!store || X509_STORE_load_file(store.get(), ca_file.c_str()) != 1) {
    return false;
  }
  const auto leaf = FromDer(der_chain.front());
  const std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
  if (!leaf || !untrusted) {
    return false;
  }
  for (size_t i = 1; i < der_chain.size(); ++i) {
    if (auto certificate = FromDer(der_chain[i])) {
      // The stack owns the certificate from here; StackFree frees it with the stack.
      sk_X509_push(untrusted.get(), certificate.release());
    }
  }
  // Declared last, so destroyed first: the context only borrows the store, the leaf and the stack.
  const std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
  if (!context ||
      X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
    return false;
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // An address is checked as an address, a name as a DNS name.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host_name.c_str()) != 1 &&
      X509_VERIFY_PARAM_set1_host(param, host_name.c_str(), host_name.size()) != 1) {
    return false;
  }
  return X509_verify_cert(context.get()) == 1;
}

}  // namespace browser
