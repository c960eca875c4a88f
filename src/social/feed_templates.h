#pragma once

// The feed session's template file: the HTML templates of the story kinds, each in versions,
// and the comment template. Loaded once, then shared read-only by the session and the news-feed
// loaders on their worker threads.

#include "social/feed_page_parse.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class Feed;
class FeedReply;

// Key of the comment template in the file.
inline constexpr char kReplyTemplateKey[] = "001";

class FeedTemplates final : public kerv::FeedTemplateSet {
 public:
  FeedTemplates() = default;
  // The entries of a file's text (line breaks CR LF). An entry is a header line, the template
  // text and an empty line; the first entry without its empty line ends the walk and is lost.
  static std::shared_ptr<const FeedTemplates> FromText(const std::string& text);
  // The entries of the file; an empty set when it is missing or a read fails.
  static std::shared_ptr<const FeedTemplates> FromFile(const std::string& path);

  // Any thread. The template of the kind whose version is the greatest one not above
  // `version`; when every version is above it, the lowest one; else the empty text.
  [[nodiscard]] std::string ChooseTemplate(int stype, float version) const;
  // Comments get the comment template (true); otherwise the item gets its kind's template,
  // false when there is none (the item's template is left as it came).
  bool ApplyTemplates(Feed& feed, std::vector<FeedReply>& replies) const override;
  // Chooses the item's template again before it is opened (an item with only a rich-text
  // template is left alone).
  void RefreshHtmlTemplate(Feed& feed) const;

  [[nodiscard]] const std::map<std::string, std::string>& templates() const { return templates_; }
  [[nodiscard]] const std::string& replyHtmlTemplate() const { return reply_html_template_; }

 private:
  void ParseTemplateFile(const std::string& text);

  std::map<std::string, std::string> templates_;
  std::string reply_html_template_;
};

// "templateen.txt" for "EN-US" or no language, "templatetw.txt" for "ZH-TW", else "template.txt".
[[nodiscard]] std::string TemplateFileName(const std::string& language);
// The key of an entry from its header line: "<stype>_<version>", "001" or empty.
[[nodiscard]] std::string MakeTemplateKey(const std::string& header);
[[nodiscard]] int TemplateKeyStype(const std::string& key);
[[nodiscard]] double TemplateKeyVersion(const std::string& key);
// The number in quotes after the first " v=" of the text; 0 without one.
[[nodiscard]] double ParseTemplateVersion(const std::string& text);

}  // namespace jwtalk
