/*
 * Pins the application registration, the log-in dialog address built from it and the query texts
 * sent to the service. The registration is process-wide state: OAuthDialogUrl reads the current
 * one at each call, so a test that replaces it has to restore it. The secret is a type of its own
 * that prints as a mask and gives its value through Reveal.
 */
#include "appdata/app_constants.h"

#include <gtest/gtest.h>

#include <sstream>

namespace appdata {
namespace {

TEST(AppConstants, OAuthDialogUrlIsTheServiceDialogForTheRegisteredApplication) {
  // A default-constructed registration holds the built-in values. The address check below uses the
  // current registration instead, so it passes only while that one still has the default id.
  const AppRegistration defaults;
  EXPECT_EQ(defaults.app_id.size(), 15u);
  EXPECT_EQ(defaults.app_secret.Reveal(), "7c77a11ebd50ebf8e1c93763f96e5a27");
  EXPECT_EQ(OAuthDialogUrl(),
            "https://www.social.example/dialog/oauth?client_id=291735480163920&display=popup"
            "&redirect_uri=https://www.social.example/connect/login_success.html"
            "&response_type=token&scope=user_likes,friends_likes,user_notes,friends_notes,"
            "user_photos,friends_photos,user_status,friends_status,user_videos,friends_videos,"
            "email,read_friendlists,read_mailbox,read_requests,read_stream,xmpp_login,"
            "manage_friendlists,manage_notifications,user_online_presence,"
            "friends_online_presence,publish_stream,publish_actions,status_update,share_item");
}

TEST(AppConstants, AnotherRegistrationChangesTheDialogAddressToo) {
  const AppRegistration saved = GetAppRegistration();
  AppRegistration other = saved;
  other.app_id = "123456789012345";
  SetAppRegistration(other);
  EXPECT_EQ(GetAppRegistration().app_id, "123456789012345");
  // The "?" and "&" around the id make sure that the whole value was replaced and that it is still
  // the first parameter.
  EXPECT_NE(OAuthDialogUrl().find("?client_id=123456789012345&"), std::string::npos);
  // Without this the test of the default dialog address would fail if it ran later in the same
  // process.
  SetAppRegistration(saved);
}

TEST(AppConstants, TheSecretNeverPrintsItsValue) {
  std::ostringstream log;
  log << GetAppRegistration().app_secret;
  // The whole output is compared, so a single leaked character of the secret would fail the test.
  EXPECT_EQ(log.str(), "***");
}

TEST(AppConstants, QueriesAreTheServiceTextsExactly) {
  struct Case {
    std::string_view query;
    const char* text;
  };
  // Blanks and letter case are part of the texts, uneven as they are: "name,type" has no blank
  // after the comma, and "SELECT" stands beside "select".
  const Case cases[] = {
      {AppConstants::FqlMyInfo,
       "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where "
       "uid = me()"},
      {AppConstants::FqlFriendLists,
       "SELECT flid, owner, name,type FROM friendlist WHERE owner=me()"},
      {AppConstants::FqlFriends,
       "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where "
       "uid in (SELECT uid2 FROM friend WHERE uid1 = me())"},
      {AppConstants::FqlFriendListMembers,
       "SELECT uid, flid FROM friendlist_member WHERE flid IN (SELECT flid FROM friendlist "
       "WHERE owner=me())"},
      {AppConstants::FqlSubscriptions,
       "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where "
       "uid in (select subscribed_id from subscription where subscriber_id = me())"},
      {AppConstants::FqlPages,
       "SELECT page_id,username,name,pic_small,pic_big,pic_square,pic,page_url from page where "
       "page_id IN (select page_id from page_fan where uid = me())"},
  };
  for (const Case& c : cases) {
    // One side is a string_view, so this compares characters and not pointers.
    EXPECT_EQ(c.query, c.text);
  }
  // The stream columns end in a blank, so the appended FROM clause follows two blanks.
  const std::string stream =
      std::string(AppConstants::FqlStreamColumns) + " FROM stream WHERE post_id IN (";
  EXPECT_NE(stream.find(",description_tags,type  FROM stream"), std::string::npos);
  // Position 0 means that the text starts with these columns.
  EXPECT_EQ(stream.find("SELECT post_id,viewer_id,app_id,"), 0u);
}

}  // namespace
}  // namespace appdata
