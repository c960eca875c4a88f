/*
 * Pins down how loosely typed JSON from the social service turns into typed records. A table first
 * fixes the scalar conversions, where null reads as empty or zero and an unsuitable kind throws
 * Json::LogicError. The later tests push whole objects through the records' Read methods, where
 * the same rules decide each field. User and page ids come out negated, and the friend-list test
 * relies on that sign when it joins membership rows to friends.
 */
#include "social/fb_records.h"
#include "social/json_read.h"
#include "parse_json.h"
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>

namespace kerv {
namespace {

// One JSON value and what each conversion makes of it ("!" = refused).
struct ConversionCase {
  const char* json;
  const char* text;
  const char* integer;
  // Must be "0" or "1": JsonFlag is called outside Outcome, so a refusal cannot be expected here.
  const char* flag;
  const char* id;
};

// The rows sit on the boundaries. -7.9 is cut toward zero to -7, and 4294967296 (2 to the 32nd) is
// refused as an integer yet accepted as an id. Text refuses numbers but takes booleans, and a
// container's flag depends on whether it has elements.
constexpr ConversionCase kConversions[] = {
    {"null", "", "0", "0", "0"},
    {"true", "true", "1", "1", "1"},
    {"false", "false", "0", "0", "0"},
    {"\"abc\"", "abc", "!", "1", "!"},
    {"\"\"", "", "!", "0", "!"},
    {"42", "!", "42", "1", "42"},
    {"-7.9", "!", "-7", "1", "-7"},
    {"0", "!", "0", "0", "0"},
    {"4294967296", "!", "!", "1", "4294967296"},
    {"100000123456789", "!", "!", "1", "100000123456789"},
    {"[]", "!", "!", "0", "!"},
    {"[1]", "!", "!", "1", "!"},
    {"{\"a\":1}", "!", "!", "1", "!"},
};

// Turns a refusal into a comparable "!". Any exception other than Json::LogicError passes through
// and fails the test.
template <typename Convert>
std::string Outcome(Convert convert) {
  try {
    return convert();
  } catch (const Json::LogicError&) {
    return "!";
  }
}

TEST(JsonRead, ConvertsEachKindAsTheReadersExpect) {
  for (const auto& c : kConversions) {
    SCOPED_TRACE(c.json);
    const Json::Value v = ParseJson(c.json);
    EXPECT_EQ(Outcome([&] { return JsonText(v); }), c.text);
    // to_string runs inside the lambda, so a throw from the conversion happens within Outcome's
    // try block.
    EXPECT_EQ(Outcome([&] { return std::to_string(JsonInt(v)); }), c.integer);
    // The std::string on one side makes this compare characters; two plain const char* would
    // compare addresses.
    EXPECT_EQ(JsonFlag(v) ? "1" : "0", std::string(c.flag));
    EXPECT_EQ(Outcome([&] { return std::to_string(JsonId(v)); }), c.id);
  }
  // A negative number is refused instead of wrapping round to 4294967295, which the next check
  // accepts as the largest value.
  EXPECT_EQ(Outcome([&] { return std::to_string(JsonUInt(ParseJson("-1"))); }), "!");
  EXPECT_EQ(JsonUInt(ParseJson("4294967295")), 4294967295u);
}

TEST(JsonRead, NumberTextAndDecimalIds) {
  EXPECT_EQ(JsonNumberText(ParseJson("123456789012345")), "123456789012345");
  // Exponent notation is written out as plain digits, so 1.0e15 gives a 1 followed by fifteen
  // zeros.
  EXPECT_EQ(JsonNumberText(ParseJson("1.0e15")), "1000000000000000");
  EXPECT_EQ(ParseDecimalId("-12345"), -12345);
  // The whole string must be digits with at most a leading minus. The C library's strtoll would
  // skip the blank in " 1", accept "+1" and stop quietly at the "a" in "12a".
  for (const char* bad : {"", "12a", " 1", "+1", "1 "}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW((void)ParseDecimalId(bad), Json::LogicError);
  }
}

TEST(FBStreamPost, NullTextsReadEmptyAndUserIdsAreNegated) {
  FBStreamPost post;
  // actor_id 1000 becomes -1000, while source_id -5 and app_id 1000 keep the value they were sent
  // with.
  ASSERT_TRUE(post.Read(ParseJson(R"({"post_id":"12_34","message":null,"permalink":null,
      "viewer_id":null,"actor_id":1000,"source_id":-5,"app_id":1000,"share_count":3,
      "updated_time":1300000000,"type":46})")));
  EXPECT_EQ(post.message, "");
  EXPECT_EQ(post.permalink, "");
  EXPECT_EQ(post.viewer_id, 0);
  EXPECT_EQ(post.actor_id, -1000);
  EXPECT_EQ(post.source_id, -5);
  EXPECT_EQ(post.app_id, 1000);
  EXPECT_EQ(post.share_count, 3u);
  EXPECT_EQ(post.type, 46);
  // A null value is no post at all, and Read reports that by returning false instead of throwing.
  EXPECT_FALSE(FBStreamPost().Read(Json::Value()));
}

TEST(FBStreamPost, ReadsDescriptionTagsInBothShapes) {
  FBStreamPost as_object;
  // The members are sent out of order so that the result shows sorting by name, with "100" ahead
  // of "20" as text compares.
  as_object.Read(ParseJson(R"({"description_tags":{"20":[{"id":2,"name":"B"}],
      "0":[{"id":1,"name":"A"}],"100":[{"id":"p3","name":"C"}]}})"));
  ASSERT_EQ(as_object.description_tags.size(), 3u);
  // Members in byte order of their names: "0", "100", "20".
  EXPECT_EQ(as_object.description_tags[0].name, "A");
  // An id that is not a number survives only as text; the numeric id stays 0 and nothing is
  // thrown.
  EXPECT_EQ(as_object.description_tags[1].id_text, "p3");
  EXPECT_EQ(as_object.description_tags[1].id, 0);
  EXPECT_EQ(as_object.description_tags[2].id, 2);

  FBStreamPost as_array;
  // The inner arrays are flattened into one list: one tag from the first and two from the second
  // give three.
  as_array.Read(ParseJson(R"({"description_tags":[[{"name":"A"}],[{"name":"B"},null]]})"));
  ASSERT_EQ(as_array.description_tags.size(), 3u);
  EXPECT_EQ(as_array.description_tags[1].name, "B");
  EXPECT_EQ(as_array.description_tags[2].name, "");  // a null element still appends

  FBStreamPost none;
  none.Read(ParseJson(R"({"description_tags":null})"));
  EXPECT_TRUE(none.description_tags.empty());
}

TEST(FBStreamPost, PlaceIsAnIdOrAText) {
  FBStreamPost numeric;
  numeric.Read(ParseJson(R"({"place":123})"));
  EXPECT_EQ(numeric.place_id, 123);
  EXPECT_EQ(numeric.place, "");
  FBStreamPost text;
  text.Read(ParseJson(R"({"place":"Cafe"})"));
  EXPECT_EQ(text.place, "Cafe");
  EXPECT_EQ(text.place_id, 0);
}

TEST(FBStreamPost, MediaFillOnlyThePartOfTheirType) {
  FBStreamPost post;
  // The link entry carries a photo object on purpose: type alone decides which part is read, so
  // its aid stays empty. The video's owner is sent as a number and kept as its digits.
  post.Read(ParseJson(R"({"attachment":{"icon":"https://i/x.gif","media":[
      {"type":"link","src":"http://s/?u=https://t/a.jpg","photo":{"aid":"x"}},
      {"type":"photo","photo":{"aid":"1","pid":"2","fbid":77,"owner":5,"width":200,
       "images":[{"src":"s","width":1,"height":2}]}},
      {"type":"video","video":{"source_url":"v","owner":123456789012345,"created_time":9}}]}})"));
  const auto& media = post.attachment.media;
  ASSERT_EQ(media.size(), 3u);
  // Picture addresses are kept as sent: https stays (the HTTP layer checks certificates), and a
  // later "https:" in the query is no scheme.
  EXPECT_EQ(post.attachment.icon, "https://i/x.gif");
  EXPECT_EQ(media[0].src, "http://s/?u=https://t/a.jpg");
  EXPECT_EQ(media[0].photo.aid, "");
  EXPECT_EQ(media[1].photo.fbid, 77);
  EXPECT_EQ(media[1].photo.images.size(), 1u);
  EXPECT_EQ(media[2].video.owner, "123456789012345");
  EXPECT_EQ(media[2].video.created_time, 9);
}

TEST(FBStreamPost, AValueOfARefusedKindThrows) {
  FBStreamPost post;
  EXPECT_THROW(post.Read(ParseJson(R"({"message":12})")), Json::LogicError);
  EXPECT_THROW(post.Read(ParseJson(R"({"share_count":-1})")), Json::LogicError);
}

TEST(FBUserRecord, UsersAndPagesTakeTheirOwnIdAndAddress) {
  FBUserRecord user;
  // Both ids and both addresses are present, so only is_page can explain which pair is taken. The
  // uid also shows that an id sent as text is converted before it is negated.
  FBUserRecord::Read(ParseJson(R"({"uid":"12345","page_id":9,"profile_url":"p","page_url":"q",
      "pic_small":"https://x/s.jpg","name":"Ann"})"), user, /*is_page=*/false);
  EXPECT_EQ(user.id, -12345);
  EXPECT_EQ(user.profile, "p");
  EXPECT_EQ(user.pic_small, "https://x/s.jpg");

  FBUserRecord page;
  FBUserRecord::Read(ParseJson(R"({"uid":1,"page_id":100000123456789,"page_url":"q"})"), page,
                     /*is_page=*/true);
  EXPECT_EQ(page.id, -100000123456789);
  EXPECT_EQ(page.profile, "q");

  FBUserRecord bad;
  EXPECT_THROW(FBUserRecord::Read(ParseJson(R"({"uid":"12x"})"), bad, false), Json::LogicError);
}

TEST(FBUserRecord, FriendListMembershipReachesEveryMatchingFriend) {
  std::vector<FBUserRecord> friends(3);
  friends[0].id = -5;
  friends[1].id = -6;
  friends[2].id = -5;
  const std::vector<FBFriendList> lists = {{"10", "Work"}, {"11", ""}, {"10", "Office"}};
  // uid 5 is matched as -5 and reaches both friends with that id. List "10" occurs twice and the
  // later name, "Office", is the one kept. Neither the nameless list "11" nor the unknown "99"
  // leaves a mark on friend -6.
  AddFriendListMember(friends, ParseJson(R"({"uid":5,"flid":"10"})"), lists);
  AddFriendListMember(friends, ParseJson(R"({"uid":6,"flid":"11"})"), lists);
  AddFriendListMember(friends, ParseJson(R"({"uid":6,"flid":"99"})"), lists);
  EXPECT_EQ(friends[0].GetListNames(), std::vector<std::string>{"Office"});
  EXPECT_EQ(friends[2].GetListIds(), std::vector<std::string>{"10"});
  EXPECT_TRUE(friends[1].list_ids.empty());
  // The lookup expects the negated id and returns the first of several equal ones.
  EXPECT_EQ(FindFbUser(friends, -5), &friends[0]);
  EXPECT_EQ(FindFbUser(friends, 5), nullptr);
}

}  // namespace
}  // namespace kerv
