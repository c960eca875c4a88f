/*
 * Builds the query addresses for the comments of a feed item and turns the replies into FeedReply
 * records. One request carries three named queries, for comments, users and pages, and
 * BuildFeedReplies finds the results again by those same names. It collects the authors first and
 * then joins each comment to its author. The record's content comes from ReplyMarkup and its
 * template from CommentRowTemplate, so the element names in one must match the placeholders in the
 * other.
 */
#include "social/feed_comments.h"

#include "base/jwapi/json_text.h"
#include "social/escape_html_text.h"
#include "social/fb_records.h"
#include "social/feed.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"
#include "social/json_read.h"

#include <json/value.h>

#include <exception>

namespace kerv {
namespace {

void AppendReply(const Json::Value& row, const jwtalk::Feed& feed,
                 const std::vector<FBUserRecord>& authors, const std::string& row_template,
                 std::vector<jwtalk::FeedReply>& replies) {
  const int64_t from = NegatedUserId(JsonId(row["fromid"]));
  const FBUserRecord* author = FindFbUser(authors, from);
  // A comment whose author is in neither the user nor the page result is left out, as the markup
  // needs a name and a picture.
  if (author == nullptr) {
    return;
  }
  const int64_t time = JsonId(row["time"]);
  jwtalk::FeedReply entry;
  entry.fid = feed.id;
  entry.rid = 0;
  entry.ruid = static_cast<int32_t>(from);
  entry.timestamp = static_cast<int32_t>(time);
  entry.text = JsonText(row["text"]);
  entry.biz = feed.biz;
  entry.content =
      ReplyMarkup(std::to_string(-from), entry.text, author->pic_square, time * 1000, author->name);
  entry.SetHtmlTemplate(row_template);
  replies.push_back(std::move(entry));
}

}  // namespace

std::string GraphPostId(const jwtalk::Feed& feed) {
  // The sign of the actor is dropped: actor -42 or 42 with id 7 gives "42_7".
  const int64_t actor = feed.actor < 0 ? -feed.actor : feed.actor;
  return std::to_string(actor) + "_" + std::to_string(feed.id);
}

// The multiquery of the comments that `condition` selects, with their authors.
static std::string CommentsQueryUrl(const jwtalk::Feed& feed, const std::string& condition) {
  // "#comments" in the other two queries refers to the result of the query stored under that key,
  // so renaming the key breaks both.
  Json::Value queries(Json::objectValue);
  queries["comments"] =
      "SELECT post_id,fromid,time,text,id,username from comment where post_id = '" +
      GraphPostId(feed) + "'" + condition;
  queries["actors"] =
      "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where uid "
      "IN (SELECT fromid FROM #comments)";
  queries["pages"] =
      "SELECT page_id,username,name,pic_small,pic_big,pic_square,pic,page_url from page where "
      "page_id IN (SELECT fromid FROM #comments)";
  std::string query = jwapi::CompactJson(queries);
  return FqlUrlForQuery(query);
}

void RequestComments(const jwtalk::Feed& feed, const std::string& limit, std::string& url) {
  // The condition is joined directly to the closing quote of the post id, hence its leading space.
  url = CommentsQueryUrl(feed, " limit " + limit);
}

void RequestNewerComments(const jwtalk::Feed& feed, int64_t since, std::string& url) {
  // The comparison is strict, so comments made in the very second of `since` are not returned.
  url = CommentsQueryUrl(feed, " AND time > " + std::to_string(since));
}

std::string ReplyMarkup(const std::string& uid, const std::string& text, const std::string& photo,
                        int64_t time_ms, const std::string& name) {
  // Text, photo and name are escaped two times; `uid` and the time go in as they are, being plain
  // numbers from AppendReply.
  const auto twice = [](const std::string& value) { return EscapeHtmlText(EscapeHtmlText(value)); };
  return "<reply><ui>" + uid + "</ui><qcon>" + twice(text) + "</qcon><tu>" + twice(photo) +
         "</tu><rt>" + std::to_string(time_ms) + "</rt><un>" + twice(name) + "</un></reply>";
}

std::string CommentRowTemplate(bool with_reply_link) {
  const std::string profile = GetGraphSettings().web_site + "/{{ui}}";
  std::string row =
      "<table><tr><td width=\"40px\"><img width=\"30px\" margin=\"-2\" src=\"{{tu}}\" href=\"" +
      profile +
      "\"/></td><td line-height=\"7px\" right-margin=\"17px\"><font height=\"12px\"><a href=\"" +
      profile +
      "\">{{un}}</a> </font><font height=\"12px\" color=\"#A0A0A0\">{{rt:x-time}}<br/></font>"
      "<font height=\"12px\">{{qcon}}";
  if (with_reply_link) {
    row += "{{#NOT_SELF}} <a href=\"jw://replytofeed/{{ui}}|{{un}}\"> </a> {{/NOT_SELF}}";
  }
  return row + "</font></td></tr></table>";
}

void BuildFeedReplies(const std::string& reply, const jwtalk::Feed& feed,
                      std::vector<jwtalk::FeedReply>& replies) {
  // Tested before the list is cleared: after a service error the old replies stay, while a reply
  // that does not parse leaves the list empty.
  if (CheckGraphError(reply)) {
    return;
  }
  replies.clear();
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value) || !value.isObject()) {
    return;
  }
  const Json::Value& data = value["data"];
  if (!data.isArray()) {
    return;
  }
  // Authors get a pass of their own because the join needs them all, wherever their results stand
  // in the array.
  std::vector<FBUserRecord> authors;
  for (const Json::Value& result : data) {
    const std::string name = MultiqueryResultName(result);
    if (name != "actors" && name != "pages") {
      continue;
    }
    for (const Json::Value& row : result["fql_result_set"]) {
      try {
        FBUserRecord author;
        FBUserRecord::Read(row, author, /*is_page=*/name == "pages");
        authors.push_back(std::move(author));
      } catch (const std::exception&) {
        // an unreadable author row is left out
      }
    }
  }
  // Without authors AppendReply would drop every row.
  if (authors.empty()) {
    return;
  }
  const std::string row_template = CommentRowTemplate(/*with_reply_link=*/true);
  for (const Json::Value& result : data) {
    if (MultiqueryResultName(result) != "comments") {
      continue;
    }
    for (const Json::Value& row : result["fql_result_set"]) {
      try {
        // The record is appended as the last step, so a row that throws leaves no half-filled
        // entry behind.
        AppendReply(row, feed, authors, row_template, replies);
      } catch (const std::exception&) {
        // a row whose members do not convert is dropped, not the list
      }
    }
  }
}

}  // namespace kerv
