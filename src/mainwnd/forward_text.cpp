/*
 * Builds the two texts of a forward from a feed story: the editor's prefill and the HTML of the
 * quote. MakeForwardText cuts the friend's own words out of the raw status, by the raw root text
 * where the story has one, else by markers and the root author's name. QuoteOfStatus picks the
 * author and text to show, and MakeForwardQuoteHtml wraps them in markup with a profile link.
 */
#include "mainwnd/forward_text.h"

#include "appdata/translation_catalogue.h"
#include "base/html_entities.h"
#include "base/service_settings.h"
#include "social/escape_html_text.h"
#include "social/fb_records.h"
#include "social/feed.h"

#include <QString>

namespace jwtalk {

namespace {

constexpr int kStatusStype = 502;

std::string Decoded(const QString& text) {
  return jwbase::DecodeHtmlEntitiesInString(text.toStdString());
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement is not itself replaced again.
  // `from` must not be empty, as an empty string is found at any position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The friend's own words in front of a forwarded chain that carries no raw root text: the raw
// text up to the end of the root author's name, searched behind the last of the "Transfer
// from" markers the web title counts.
QString HeadBeforeRootAuthor(const Feed& feed, const std::string& marker) {
  const QString raw = QString::fromStdString(feed.statusraw);
  const QString wide_marker = QString::fromStdString(marker);
  const int markers = CountSubstring(feed.webtitle, marker);
  qsizetype position = 0;
  qsizetype from = 0;
  for (int i = 0; i < markers; ++i) {
    const qsizetype found = raw.indexOf(wide_marker, from);
    if (found < 0) {
      break;
    }
    // Holds the start of the last marker found so far; it stays 0 when there is none, and the loop
    // ends early when the raw text has fewer markers than the web title.
    position = found;
    from = found + 1;
  }
  QString joined = raw;
  joined.remove(QLatin1Char('\n'));
  const QString name = QString::fromStdString(feed.ownername);
  const qsizetype at = joined.indexOf(name, position);
  return at >= 0 ? joined.left(at + name.size()) : joined.left(position);
}

}  // namespace

int CountSubstring(const std::string& text, const std::string& part) {
  if (part.empty()) {
    return 0;
  }
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string MakeForwardText(const Feed& feed) {
  if (feed.stype != kStatusStype) {
    return {};
  }
  const std::string marker = appdata::Translate("Transfer from");
  std::string result = marker + feed.actorname;
  if (feed.reid == 0) {
    return result;
  }
  if (!feed.reraw.empty()) {
    // The last occurrence counts, as the friend's words may repeat the root text. For "So
    // true:Hello" with the root text "Hello", root is 8, the head "So true:" loses its colon, and
    // the friend Ann gives "Transfer fromAnn:So true".
    const size_t root = feed.statusraw.rfind(feed.reraw);
    if (root == std::string::npos) {
      return result;
    }
    QString head = QString::fromStdString(feed.statusraw.substr(0, root));
    if (head.endsWith(QLatin1Char(':'))) {
      head.chop(1);
    }
    return result + ":" + Decoded(head);
  }
  return result + ":" + Decoded(HeadBeforeRootAuthor(feed, marker));
}

QuotedStatus QuoteOfStatus(const Feed& feed) {
  QuotedStatus quote;
  if (feed.reid > 0) {
    quote.author_id = kerv::ServiceUserId(feed.ownerid);
    quote.author_name = feed.ownername;
  } else {
    quote.author_id = kerv::ServiceUserId(feed.fromid);  // the profile page's form
    quote.author_name = feed.actorname;
  }
  quote.text = feed.ownerid > 0 ? feed.retitle : feed.title;
  // "&lt;" goes before "&amp;", so that each entity is undone once: "&amp;lt;" ends as "&lt;",
  // while the reverse order would turn it into "<".
  ReplaceAll(quote.text, "&lt;", "<");
  ReplaceAll(quote.text, "&amp;", "&");
  return quote;
}

std::string MakeForwardQuoteHtml(const QuotedStatus& quote) {
  return "<table><tr><td top-margin=\"10px\" right-margin=\"0px\" line-height=\"7px\">"
         "<font height=\"12px\"><a href=\"" +
         ProfilePageAddress(quote.author_id) + "\"><strong>" +
         kerv::EscapeHtmlText(quote.author_name) + "</strong></a>:" + quote.text +
         "</font></td></tr></table>";
}

std::string ProfilePagePrefix() {
  // The root is joined as it stands, so the setting has to bring its own trailing slash.
  return jwbase::GetServiceSettings().web_root + "profile.php?id=";
}

std::string ProfilePageAddress(int64_t user_id) {
  return ProfilePagePrefix() + std::to_string(user_id);
}

}  // namespace jwtalk
