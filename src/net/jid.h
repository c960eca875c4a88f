#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace net {

// An XMPP address, node@domain/resource, held in normalised form: the node and the domain in
// lower case (ASCII letters), a trailing dot of the domain dropped, the resource as given. A
// text that is not a valid address gives an invalid Jid whose three parts are all empty.
// A plain value; safe to copy between threads.
class Jid {
 public:
  Jid() = default;
  explicit Jid(std::string_view text);
  Jid(std::string_view node, std::string_view domain, std::string_view resource);

  [[nodiscard]] const std::string& node() const { return node_; }
  [[nodiscard]] const std::string& domain() const { return domain_; }
  [[nodiscard]] const std::string& resource() const { return resource_; }

  // "node@domain/resource", leaving out the parts that are empty; "" for an invalid Jid.
  [[nodiscard]] std::string Str() const;
  // The same address without its resource.
  [[nodiscard]] Jid BareJid() const;

  [[nodiscard]] bool IsValid() const { return !domain_.empty(); }
  [[nodiscard]] bool IsBare() const { return IsValid() && resource_.empty(); }
  [[nodiscard]] bool IsFull() const { return IsValid() && !resource_.empty(); }
  [[nodiscard]] bool BareEquals(const Jid& other) const {
    return node_ == other.node_ && domain_ == other.domain_;
  }

  // Orders by domain, then node, then resource: the order of a roster grouped by server.
  [[nodiscard]] int Compare(const Jid& other) const;
  friend bool operator==(const Jid& a, const Jid& b) = default;
  friend std::strong_ordering operator<=>(const Jid& a, const Jid& b) { return a.Compare(b) <=> 0; }

 private:
  void Assign(std::string_view node, std::string_view domain, std::string_view resource);

  std::string node_;
  std::string domain_;
  std::string resource_;
};

}  // namespace net
