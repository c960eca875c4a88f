/*
 * Turns plain story fields into a feed by writing the content XML from the inside out and handing
 * the finished string to ParseContent, so that the parsed fields come from the real parser.
 */
#include "status_feeds.h"

#include "social/feed_xml.h"

#include <QString>

namespace jwtalk::testing_feeds {

namespace {

// The inner string goes in as it is, so plain text must come through Text, which escapes it first.
std::string Element(const std::string& name, const std::string& inner) {
  return "<xfe:" + name + ">" + inner + "</xfe:" + name + ">";
}

std::string Text(const std::string& name, const std::string& text) {
  return Element(name, QString::fromStdString(text).toHtmlEscaped().toStdString());
}

}  // namespace

Feed MakeStatusFeed(const StatusStory& story) {
  std::string status = Text("raw", story.raw) + Text("title", story.title);
  if (story.root_author_id != 0 || !story.root_author.empty()) {
    status += Element(
        "from", Text("id", std::to_string(story.root_author_id)) + Text("name", story.root_author));
  }
  if (story.root_id != 0) {
    status += Element("re", Text("id", std::to_string(story.root_id)) +
                                Text("raw", story.root_raw) + Text("title", story.root_title));
  }
  if (!story.web_title.empty()) {
    status += Element("web", Text("title", story.web_title));
  }
  Feed feed;
  feed.id = 9000 + story.status_id;
  // The actor is the negated author id: author 7 gives actor -7, while the id inside the content
  // stays 7.
  feed.actor = -story.author_id;
  feed.type = 5;
  feed.stype = story.stype;
  feed.content =
      "<xfe:f xmlns:xfe=\"" + FeedNamespace() + "\">" +
      Element("from", Text("id", std::to_string(story.author_id)) + Text("name", story.author)) +
      Text("dID", std::to_string(story.status_id)) + Element("status", status) + "</xfe:f>";
  (void)feed.ParseContent();
  return feed;
}

}  // namespace jwtalk::testing_feeds
