#pragma once

#include <ostream>
#include <string>
#include <utility>

namespace jwbase {

// A key, token or password. It prints as "***"; only the code that writes the wire or the
// keyring reads it with Reveal().
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string value) : value_(std::move(value)) {}

  [[nodiscard]] const std::string& Reveal() const { return value_; }
  [[nodiscard]] bool empty() const { return value_.empty(); }

  friend std::ostream& operator<<(std::ostream& out, const SecretString&) { return out << "***"; }

 private:
  std::string value_;
};

}  // namespace jwbase
