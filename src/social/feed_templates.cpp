/*
 * Splits a template file into entries, keeps them in a map from key to template text, and picks
 * the text that a feed item or its comments are shown with. Loading runs from bytes to text to
 * map, on a fresh set that is handed out as pointer to const, so lookups need no lock. For an
 * item, the version is read from its content and then matched against the versions stored in the
 * keys of its kind.
 */
#include "social/feed_templates.h"

#include "social/feed.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace jwtalk {
namespace {

constexpr size_t kReadPiece = 10240;
constexpr char kLineBreak[] = "\r\n";
constexpr char kEntryEnd[] = "\r\n\r\n";

// The text from `start` up to the next double quote (to the end without one).
std::string QuotedFrom(const std::string& text, size_t start) {
  if (start > text.size()) {
    return {};
  }
  const size_t end = text.find('"', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string TemplateFileName(const std::string& language) {
  if (language.empty() || language == "EN-US") {
    return "templateen.txt";
  }
  return language == "ZH-TW" ? "templatetw.txt" : "template.txt";
}

std::string MakeTemplateKey(const std::string& header) {
  const size_t stype_at = header.find("stype");
  if (stype_at == std::string::npos) {
    return {};
  }
  // Seven characters are skipped: the five letters, the equals sign and the opening quote. A
  // header with stype="502" v="2.1" gives the key 502_2.1, and without a v it gives 502_2.0.
  const size_t value_at = stype_at + 7;  // after stype="
  if (value_at > header.size()) {
    return {};
  }
  const size_t value_end = header.find('"', value_at);
  if (value_end == std::string::npos) {
    return {};
  }
  const std::string stype = header.substr(value_at, value_end - value_at);
  // The comment template's key carries no version, so that ParseTemplateFile can recognise it by
  // plain comparison.
  if (stype == kReplyTemplateKey) {
    return stype;
  }
  // This takes the first letter v anywhere in the header, so no text before the version attribute
  // may contain one.
  const size_t v_at = header.find('v');
  const std::string version = v_at == std::string::npos ? "2.0" : QuotedFrom(header, v_at + 3);
  return stype + "_" + version;
}

// atoi stops at the underscore, so 502_2.1 reads as 502; an empty key reads as 0.
int TemplateKeyStype(const std::string& key) { return std::atoi(key.c_str()); }

double TemplateKeyVersion(const std::string& key) {
  const size_t mark = key.find('_');
  return std::atof(mark == std::string::npos ? key.c_str() : key.c_str() + mark + 1);
}

double ParseTemplateVersion(const std::string& text) {
  const size_t at = text.find(" v=");
  if (at == std::string::npos) {
    return 0;
  }
  return std::atof(QuotedFrom(text, at + 4).c_str());
}

std::shared_ptr<const FeedTemplates> FeedTemplates::FromText(const std::string& text) {
  auto set = std::make_shared<FeedTemplates>();
  set->ParseTemplateFile(text);
  return set;
}

std::shared_ptr<const FeedTemplates> FeedTemplates::FromFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::make_shared<FeedTemplates>();
  }
  // Each piece counts up to its first NUL byte; a short piece is the last one.
  std::string text;
  std::string piece(kReadPiece, '\0');
  for (;;) {
    file.read(piece.data(), static_cast<std::streamsize>(kReadPiece));
    const auto got = static_cast<size_t>(file.gcount());
    // Reaching the end of the file sets only the eof and fail bits, so bad() singles out a real
    // read error, and the text gathered so far is then dropped.
    if (file.bad()) {
      return std::make_shared<FeedTemplates>();
    }
    const size_t nul = std::string_view(piece.data(), got).find('\0');
    text.append(piece.data(), nul == std::string_view::npos ? got : nul);
    // A file of exactly 10240 bytes needs a second round, which reads nothing and ends the loop.
    if (got < kReadPiece) {
      break;
    }
  }
  return FromText(text);
}

void FeedTemplates::ParseTemplateFile(const std::string& text) {
  size_t at = 0;
  for (;;) {
    const size_t header_end = text.find(kLineBreak, at);
    if (header_end == std::string::npos) {
      return;
    }
    // The search starts at the header's own line break, so a header followed at once by an empty
    // line yields an empty entry instead of swallowing the next one.
    const size_t entry_end = text.find(kEntryEnd, header_end);
    if (entry_end == std::string::npos) {
      return;
    }
    // From the header break's line feed up to and including the end marker's carriage return.
    std::string entry = text.substr(header_end + 1, entry_end - header_end);
    const std::string key = MakeTemplateKey(text.substr(at, header_end - at));
    if (key == kReplyTemplateKey) {
      reply_html_template_ = entry;
    }
    // A later entry with the same key replaces the earlier one. The move must come after the copy
    // into reply_html_template_.
    templates_[key] = std::move(entry);
    at = entry_end + 4;
  }
}

std::string FeedTemplates::ChooseTemplate(int stype, float version) const {
  const std::string* best = nullptr;
  double best_version = 0;
  const std::string* lowest = nullptr;
  double lowest_version = 0;
  bool any = false;
  for (const auto& [key, text] : templates_) {
    if (TemplateKeyStype(key) != stype) {
      continue;
    }
    any = true;
    const double key_version = TemplateKeyVersion(key);
    // The map is ordered by key text, where 502_10.0 comes before 502_2.0, so versions are
    // compared as numbers over the whole map. With 2.0 and 3.0 stored, a request for 2.5 takes
    // 2.0, and a request for 1.0 finds no best and falls back to 2.0 as the lowest.
    if (key_version <= version && (best == nullptr || key_version >= best_version)) {
      best = &text;
      best_version = key_version;
    }
    if (lowest == nullptr || key_version < lowest_version) {
      lowest = &text;
      lowest_version = key_version;
    }
  }
  if (!any) {
    return {};
  }
  if (best != nullptr) {
    return *best;  // empty when the chosen entry is
  }
  return *lowest;  // every version lies above the requested one
}

bool FeedTemplates::ApplyTemplates(Feed& feed, std::vector<FeedReply>& replies) const {
  if (!replies.empty()) {
    for (FeedReply& reply : replies) {
      reply.SetHtmlTemplate(reply_html_template_);
    }
    return true;
  }
  // An item whose stype is not positive keeps the tplver it came with.
  if (feed.stype > 0) {
    feed.tplver = static_cast<float>(ParseTemplateVersion(feed.content));
  }
  const std::string text = ChooseTemplate(feed.stype, feed.tplver);
  if (text.empty()) {
    return false;
  }
  feed.SetHtmlTemplate(text);
  return true;
}

void FeedTemplates::RefreshHtmlTemplate(Feed& feed) const {
  if (feed.htmltpl.empty() && !feed.template_.empty()) {
    return;
  }
  feed.tplver = static_cast<float>(ParseTemplateVersion(feed.content));
  feed.SetHtmlTemplate(ChooseTemplate(feed.stype, feed.tplver));
}

}  // namespace jwtalk
