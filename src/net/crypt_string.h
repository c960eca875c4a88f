#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace net {

// A secret text (password, token). It prints as "***" in logs and streams; only the code that
// writes it to the wire calls Reveal(). Its memory is overwritten when it changes or dies.
class CryptString {
 public:
  CryptString() = default;
  explicit CryptString(std::string_view secret) : secret_(secret) {}
  CryptString(const CryptString& other) = default;
  CryptString& operator=(const CryptString& other) {
    if (this != &other) {
      Wipe();
      secret_ = other.secret_;
    }
    return *this;
  }
  ~CryptString() { Wipe(); }

  [[nodiscard]] const std::string& Reveal() const { return secret_; }
  [[nodiscard]] bool empty() const { return secret_.empty(); }
  [[nodiscard]] std::size_t size() const { return secret_.size(); }

  friend std::ostream& operator<<(std::ostream& out, const CryptString&) { return out << "***"; }
  friend bool operator==(const CryptString&, const CryptString&) = default;

 private:
  void Wipe() {
    volatile char* p = secret_.data();
    for (std::size_t i = 0; i < secret_.size(); ++i) {
      p[i] = 0;
    }
    secret_.clear();
  }

  std::string secret_;
};

}  // namespace net
