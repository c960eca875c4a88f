/*
 * Recognises the links that occur in story text by comparing and cutting strings, and opens the
 * web addresses among them. The parsers look nothing up but the service settings, and they answer
 * an empty optional when a link is not of their form, so a caller can try one after the other.
 * Opening runs in two steps: the address must first pass as a web address, then its host decides
 * between the client and the plain browser.
 */
#include "feed/feed_links.h"

#include "base/service_settings.h"
#include "base/url_text.h"
#include "contacts/contacts_client.h"
#include "ctrls/web_browser.h"
#include "net/logging.h"
#include "social/feed.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <charconv>
#include <initializer_list>

namespace jwtalk {

namespace {

constexpr std::string_view kAppScheme = "jw://";

// The decimal number at `at`; nothing when there is none.
std::optional<int64_t> NumberAt(const std::string& text, size_t at) {
  // Reading stops at the first character that is no digit, so "profile.do?id=42&x=1" gives 42. A
  // leading minus is accepted; a number too large for 64 bits gives nothing.
  int64_t value = 0;
  const char* begin = text.data() + at;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || ptr == begin) {
    return std::nullopt;
  }
  return value;
}

QString HostOf(const std::string& url) {
  return QUrl(QString::fromStdString(url)).host().toLower();
}

}  // namespace

std::optional<AppLink> ParseAppLink(const std::string& link) {
  if (link.size() < 7 || !link.starts_with(kAppScheme)) {
    return std::nullopt;
  }
  const size_t slash = link.find('/', kAppScheme.size() + 1);
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  return AppLink{link.substr(kAppScheme.size(), slash - kAppScheme.size()), link.substr(slash + 1)};
}

std::optional<ReplyTarget> ParseReplyToFeed(const std::string& argument) {
  const size_t bar = argument.find('|');
  const std::string id = argument.substr(0, bar);
  int64_t uid = 0;
  const auto [ptr, error] = std::from_chars(id.data(), id.data() + id.size(), uid);
  // The number must fill the whole part before the bar: "12|Bob" gives 12 and "Bob", "12a|Bob"
  // nothing. Without a bar the name stays empty.
  if (id.empty() || error != std::errc() || ptr != id.data() + id.size() || uid <= 0) {
    return std::nullopt;
  }
  return ReplyTarget{uid, bar == std::string::npos ? std::string() : argument.substr(bar + 1)};
}

std::string WithoutProfileDash(const std::string& link) {
  const std::string& host = jwbase::GetServiceSettings().web_host;
  for (const char* scheme : {"http://", "https://"}) {
    const std::string prefix = scheme + host + "/-";
    if (const size_t at = link.find(prefix); at != std::string::npos) {
      std::string out = link;
      // The prefix ends in the dash, so its last character is the one to erase.
      out.erase(at + prefix.size() - 1, 1);
      return out;
    }
  }
  return link;
}

std::optional<int64_t> ProfileDoId(const std::string& link) {
  for (const char* key : {"profile.do?id=", "getuser.do?id="}) {
    // The first key found decides: if no number follows it, the second key is not tried.
    if (const size_t at = link.find(key); at != std::string::npos) {
      return NumberAt(link, at + std::string_view(key).size());
    }
  }
  return std::nullopt;
}

std::optional<int64_t> ProfilePhpId(const std::string& link) {
  const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
  if (!url.isValid() || !jwbase::UrlHostMatches(link, jwbase::GetServiceSettings().web_host) ||
      url.path() != QLatin1String("/profile.php")) {
    return std::nullopt;
  }
  const std::string id = QUrlQuery(url).queryItemValue(QStringLiteral("id")).toStdString();
  int64_t value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (id.empty() || error != std::errc() || end != id.data() + id.size()) {
    return std::nullopt;
  }
  return value;
}

bool MatchesStoryLink(const Feed& feed, const std::string& link) {
  // Story fields may be empty too, and an empty link would match them.
  if (link.empty()) {
    return false;
  }
  if (link == feed.link || link == feed.targeturl) {
    return true;
  }
  const int s = feed.stype;
  const bool media_kind = s == 103 || s == 110 || (s >= 203 && s <= 206) || (s >= 701 && s <= 704);
  if (media_kind && link == feed.mediaurl) {
    return true;
  }
  if (s != 702 && s != 703 && (link == feed.image || link == feed.bigimage)) {
    return true;
  }
  return ((feed.IsShareKind() && s != 103) || s == 601) && link == feed.sharelisturl;
}

bool IsServiceAddress(const std::string& url) {
  const QString host = HostOf(url);
  if (host.isEmpty()) {
    return false;
  }
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  if (host == HostOf(settings.web_root) || host == QString::fromStdString(settings.web_host)) {
    return true;
  }
  const QString domain = QString::fromStdString(settings.social_web_domain).toLower();
  // The dot keeps "notexample.com" from counting as a sub-domain of "example.com".
  return !domain.isEmpty() && (host == domain || host.endsWith("." + domain));
}

void OpenStoryLink(contacts::ContactsClient& client, const std::string& url) {
  if (!ctrls::IsWebUrl(QString::fromStdString(url))) {
    net::LogLine(net::LogSeverity::kWarning) << "story link is no web address, not opened";
    return;
  }
  if (IsServiceAddress(url)) {
    client.OpenWebPage(url);
  } else {
    (void)ctrls::LaunchWebBrowser(QString::fromStdString(url));
  }
}

}  // namespace jwtalk
