#include "net/jid.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace net {
namespace {

// Each part of an address is at most 1023 bytes long (RFC 6122, section 2.1).
constexpr std::size_t kMaxPartLength = 1023;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Nodeprep as far as ASCII goes: case folded, and the characters that RFC 6122 excludes from
// a localpart refused. Bytes of other scripts pass unchanged.
std::optional<std::string> PrepareNode(std::string_view node) {
  if (node.size() > kMaxPartLength) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(node.size());
  for (const char ch : node) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c) || c == ' ' || c == '"' || c == '&' || c == '\'' || c == '/' || c == ':' ||
        c == '<' || c == '>' || c == '@') {
      return std::nullopt;
    }
    out.push_back(AsciiLower(ch));
  }
  return out;
}

bool IsValidIpv6Literal(std::string_view text) {
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') {
    return false;
  }
  const auto inner = text.substr(1, text.size() - 2);
  return std::all_of(inner.begin(), inner.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
  });
}

// Domains: DNS labels of letters, digits and hyphens (or bytes of internationalised names),
// case folded, one trailing dot removed; or an IPv6 literal in brackets.
std::optional<std::string> PrepareDomain(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
  }
  if (domain.empty() || domain.size() > kMaxPartLength) {
    return std::nullopt;
  }
  if (domain.front() == '[') {
    if (!IsValidIpv6Literal(domain)) {
      return std::nullopt;
    }
    std::string out(domain);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
  }
  std::string out;
  out.reserve(domain.size());
  std::size_t label_length = 0;
  for (const char ch : domain) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '.') {
      if (label_length == 0) {
        return std::nullopt;
      }
      label_length = 0;
    } else if (c >= 0x80 || std::isalnum(c) || c == '-') {
      if (++label_length > 63) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    out.push_back(AsciiLower(ch));
  }
  return out;
}

// Resourceprep keeps case; only control characters are refused.
bool IsValidResource(std::string_view resource) {
  return resource.size() <= kMaxPartLength &&
         std::none_of(resource.begin(), resource.end(),
                      [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

}  // namespace

Jid::Jid(std::string_view text) {
  const auto slash = text.find('/');
  const bool has_resource = slash != std::string_view::npos;
  const auto resource = has_resource ? text.substr(slash + 1) : std::string_view();
  const auto bare = text.substr(0, slash);
  const auto at = bare.find('@');
  const bool has_node = at != std::string_view::npos;
  const auto node = has_node ? bare.substr(0, at) : std::string_view();
  const auto domain = has_node ? bare.substr(at + 1) : bare;
  // "@example.org" and "example.org/" name no node and no resource: they are not addresses.
  if ((has_node && node.empty()) || (has_resource && resource.empty())) {
    return;
  }
  Assign(node, domain, resource);
}

Jid::Jid(std::string_view node, std::string_view domain, std::string_view resource) {
  Assign(node, domain, resource);
}

void Jid::Assign(std::string_view node, std::string_view domain, std::string_view resource) {
  auto prepared_node = PrepareNode(node);
  auto prepared_domain = PrepareDomain(domain);
  if (!prepared_node || !prepared_domain || !IsValidResource(resource)) {
    return;
  }
  node_ = std::move(*prepared_node);
  domain_ = std::move(*prepared_domain);
  resource_ = std::string(resource);
}

std::string Jid::Str() const {
  if (!IsValid()) {
    return {};
  }
  std::string out;
  out.reserve(node_.size() + domain_.size() + resource_.size() + 2);
  if (!node_.empty()) {
    out += node_;
    out += '@';
  }
  out += domain_;
  if (!resource_.empty()) {
    out += '/';
    out += resource_;
  }
  return out;
}

Jid Jid::BareJid() const {
  Jid bare = *this;
  bare.resource_.clear();
  return bare;
}

int Jid::Compare(const Jid& other) const {
  if (int c = domain_.compare(other.domain_); c != 0) {
    return c < 0 ? -1 : 1;
  }
  if (int c = node_.compare(other.node_); c != 0) {
    return c < 0 ? -1 : 1;
  }
  if (int c = resource_.compare(other.resource_); c != 0) {
    return c < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace net
