// The organization directory: its decryption, how a document reads, the download from the local
// service and entering the organization's room.
#include "contacts/organization.h"

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "contacts/directory_cipher.h"
#include "contacts_test_env.h"
#include "directory_fixture.h"
#include "storage/buddy.h"
#include "support/local_service.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace contacts {
namespace {

using directory_fixture::EncryptDirectoryBytes;
using directory_fixture::kTestKeyHex;
using directory_fixture::SampleDirectoryXml;
using directory_fixture::ScopedDirectoryConfig;
using directory_fixture::TestKey;

// Every SignalLoaded of one directory.
struct LoadedRecorder : sigslot::has_slots<> {
  // Each signal appends one entry, so an empty list means that no signal came, which differs from
  // a single false. Tests create the recorder after its organization, so it is destroyed first and
  // disconnects itself.
  explicit LoadedRecorder(Organization& org) {
    org.SignalLoaded.connect(this, &LoadedRecorder::On);
  }
  void On(bool ok) { results.push_back(ok); }
  std::vector<bool> results;
};

// The value and the number of fill bytes are given separately, so that fill can be built which
// breaks the rule that every fill byte states the fill's length.
std::string Blocks(const std::string& text, int fill_byte, int fill_count) {
  return text + std::string(size_t(fill_count), char(fill_byte));
}

// Blocks are 16 bytes and each fill byte holds the fill length, 1 to 16. The 15-byte text gets one
// byte of 1; with "x" it is 16 bytes long and gets a whole extra block. The bad cases are made up
// to whole blocks by hand, so only the fill is wrong: 15 + 1 = 16, 15 + 17 = 32, and 13 + 3 = 16,
// where the last byte says 3 but the first of the three is 2.
TEST(DirectoryCipherTest, FillBytesAndKeysAreChecked) {
  const auto key = TestKey();
  auto wrong = key;
  wrong[0] ^= 1;
  const std::string text = "<organization/>";  // 15 bytes
  const struct {
    const char* what;
    std::string body;
    std::array<uint8_t, 32> key;
    bool opens;
  } cases[] = {
      {"good", EncryptDirectoryBytes(key, text), key, true},
      {"a whole block of fill", EncryptDirectoryBytes(key, text + "x"), key, true},
      {"not whole blocks", EncryptDirectoryBytes(key, text).substr(1), key, false},
      {"empty", "", key, false},
      {"fill 0", EncryptDirectoryBytes(key, Blocks(text, 0, 1), false), key, false},
      {"fill 17", EncryptDirectoryBytes(key, Blocks("0123456789abcde", 17, 17), false), key, false},
      {"unequal fill",
       EncryptDirectoryBytes(key, Blocks("0123456789abc", 2, 1) + "\x03\x03", false), key, false},
      {"wrong key", EncryptDirectoryBytes(key, text), wrong, false},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> plain = DecryptDirectory(c.key, c.body);
    EXPECT_EQ(plain.has_value(), c.opens) << c.what;
  }
  // The fill is removed again, so the result is the exact 15-byte text.
  EXPECT_EQ(DecryptDirectory(key, EncryptDirectoryBytes(key, text)), text);
  EXPECT_EQ(DirectoryKeyFromHex(jwbase::SecretString(kTestKeyHex)), key);
  // A key is 32 bytes written as 64 hex digits. The first value is too short, the second has the
  // right length but digits that are not hex.
  EXPECT_FALSE(DirectoryKeyFromHex(jwbase::SecretString("00")));
  EXPECT_FALSE(DirectoryKeyFromHex(jwbase::SecretString(std::string(64, 'g'))));
}

// The count covers persons at all depths: Sales has Ann and Bea plus one each in East and West, 4
// in total, and Boss makes it 5 at the root. The persons list holds only those directly in a unit.
// Archive stays in the data with count 0, although the tree gives it no row.
TEST(OrganizationTest, DocumentReadsIntoUnitsAndPersonsInDocumentOrder) {
  TestClient client;
  ScopedDirectoryConfig settings("https://directory.test/org", kTestKeyHex);
  Organization org(&client);
  ASSERT_TRUE(org.Parse(EncryptDirectoryBytes(TestKey(), SampleDirectoryXml())));
  const OrganInfo& root = org.root();
  EXPECT_EQ(root.name, "Example Co.");
  EXPECT_EQ(org.groupname(), "example-co");
  EXPECT_EQ(org.addr(), "1 Road");
  EXPECT_EQ(org.postcode(), "");
  EXPECT_EQ(org.phone(), "010-1");
  EXPECT_EQ(root.count, 5);
  ASSERT_EQ(root.persons.size(), 1u);
  ASSERT_EQ(root.units.size(), 2u);
  const OrganInfo& sales = root.units[0];
  EXPECT_EQ(sales.name, "Sales");
  EXPECT_EQ(sales.count, 4) << "the sub-units' persons count";
  ASSERT_EQ(sales.persons.size(), 2u);
  EXPECT_EQ(sales.persons[0].name, "Ann");
  EXPECT_EQ(sales.persons[0].text, "Desk 1");
  EXPECT_EQ(sales.persons[0].office, "Engineer");
  EXPECT_EQ(sales.persons[1].name, "Bea");
  EXPECT_EQ(sales.persons[1].office, "");
  ASSERT_EQ(sales.units.size(), 2u);
  EXPECT_EQ(sales.units[0].name, "East");
  EXPECT_EQ(sales.units[0].persons[0].mobile, "139");
  EXPECT_EQ(sales.units[0].persons[0].phone, "010-2");
  EXPECT_EQ(sales.units[1].name, "West");
  EXPECT_EQ(root.units[1].name, "Archive");
  EXPECT_EQ(root.units[1].count, 0);
}

// One fault anywhere refuses the whole document. Each case must signal false exactly once, leave
// the root empty and clear the requested state, so that the directory can be asked for again.
TEST(OrganizationTest, BrokenDirectoriesAreRefusedWholeAndLogged) {
  TestClient client;
  ScopedDirectoryConfig settings("https://directory.test/org", kTestKeyHex);
  auto wrong = TestKey();
  wrong[31] ^= 0x80;
  std::string without_id = SampleDirectoryXml();
  // The 16 characters are the attribute with its leading space. The person concerned is in West,
  // after others have already been read, so the test also shows that those do not remain.
  without_id.replace(without_id.find(" brimlowid=\"-14\""), 16, "");
  std::string without_name = SampleDirectoryXml();
  // The 19 characters are the attribute with its trailing space. The search text includes the
  // value, so it cannot hit the name of a person or unit instead.
  without_name.replace(without_name.find("name=\"Example Co.\" "), 19, "");
  const struct {
    const char* what;
    std::string body;
    const char* logged;
  } cases[] = {
      {"wrong key", EncryptDirectoryBytes(wrong, SampleDirectoryXml()),
       "[app update] parse update xml error:"},
      {"not XML", EncryptDirectoryBytes(TestKey(), "<organization name="),
       "[app update] parse update xml error:"},
      {"a person without brimlowid", EncryptDirectoryBytes(TestKey(), without_id),
       "[app update] ptree read data error,"},
      {"no name", EncryptDirectoryBytes(TestKey(), without_name),
       "[app update] ptree read data error,"},
  };
  // A wrong key is logged with the same message as broken XML, while a missing attribute in
  // well-formed XML has a message of its own.
  for (const auto& c : cases) {
    Organization org(&client);
    LogCapture log;
    LoadedRecorder loaded(org);
    org.OnRequestDone(200, c.body);
    EXPECT_EQ(loaded.results, std::vector<bool>{false}) << c.what;
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << "\n" << log.text();
    EXPECT_TRUE(org.root().name.empty()) << c.what << ": nothing of it is kept";
    EXPECT_FALSE(org.requested()) << c.what;
    // A good directory after the broken one holds each person once.
    ASSERT_TRUE(org.Parse(EncryptDirectoryBytes(TestKey(), SampleDirectoryXml()))) << c.what;
    // Persons left over from the refused document would raise these numbers above 2 and 5.
    EXPECT_EQ(org.root().units[0].persons.size(), 2u) << c.what;
    EXPECT_EQ(org.root().count, 5) << c.what;
  }
}

// An unusable id is treated differently from a missing one: only that person is left out, with a
// log line naming them, and the rest is kept. Without Bea, the count of Sales falls from 4 to 3. A
// bad groupname does not stop the reading either, but later keeps the room from being entered.
TEST(OrganizationTest, ValuesThatAreNoChatIdsNameNobody) {
  TestClient client;
  ScopedDirectoryConfig settings("https://directory.test/org", kTestKeyHex);
  std::string xml = SampleDirectoryXml();
  // Both replacements depend on exact lengths: brimlowid="-12" has 15 characters and
  // groupname="example-co" has 22.
  xml.replace(xml.find("brimlowid=\"-12\""), 15, "brimlowid=\"a@b/c\"");
  xml.replace(xml.find("groupname=\"example-co\""), 22, "groupname=\"x y\"");
  Organization org(&client);
  LogCapture log;
  ASSERT_TRUE(org.Parse(EncryptDirectoryBytes(TestKey(), xml)));
  ASSERT_EQ(org.root().units[0].persons.size(), 1u);
  EXPECT_EQ(org.root().units[0].persons[0].name, "Ann");
  EXPECT_EQ(org.root().units[0].count, 3);
  EXPECT_NE(log.text().find("Bea"), std::string::npos);
  // The own account is set online first, so that the refusal is due to the room name and not to
  // the presence.
  client.SetPresence(client.model->GetSelf(), 5);
  EXPECT_FALSE(org.EnterGroupChat()) << "a room name that is no jid node enters nothing";
  EXPECT_TRUE(client.rooms.empty());
  // A node is the part of a chat address before the @. It must not be empty or contain blanks,
  // control characters or the separators and quotes tried here; letters outside ASCII are allowed.
  for (const char* node : {"", "a b", "a@b", "a/b", "a:b", "a<b", "a\"b", "x\x01"}) {
    EXPECT_FALSE(IsValidJidNode(node)) << node;
  }
  EXPECT_TRUE(IsValidJidNode("-100000"));
  EXPECT_TRUE(IsValidJidNode("张三"));
}

// Entering needs three things together: a loaded directory, an online connection and a known own
// presence. Each refusal takes away one of them. A refused call leaves entered() false, so a later
// call can still succeed.
TEST(OrganizationTest, TheRoomIsEnteredOncePerSignOnWhenOnlineAndLoaded) {
  TestClient client;
  ScopedDirectoryConfig settings("https://directory.test/org", kTestKeyHex);
  Organization org(&client);
  client.SetPresence(client.model->GetSelf(), 5);
  EXPECT_FALSE(org.EnterGroupChat()) << "nothing loaded";
  ASSERT_TRUE(org.Parse(EncryptDirectoryBytes(TestKey(), SampleDirectoryXml())));

  const struct {
    const char* what;
    int pump;
    int show;
    bool enters;
  } refusals[] = {{"offline", 0, 5, false}, {"own presence unknown", 1, 0, false}};
  for (const auto& c : refusals) {
    client.pump_state = c.pump;
    client.SetPresence(client.model->GetSelf(), c.show);
    EXPECT_FALSE(org.EnterGroupChat()) << c.what;
    EXPECT_FALSE(org.entered()) << c.what;
  }
  client.pump_state = kPumpOnline;
  client.SetPresence(client.model->GetSelf(), 5);
  EXPECT_TRUE(org.EnterGroupChat());
  // The repeated call also returns true, but it must not ask the client for the room a second
  // time.
  EXPECT_TRUE(org.EnterGroupChat());
  const TestClient::Room room{"example-co@conference.chat.zarn.im", "org.example/organzation",
                              kOrganizationRoomType};
  EXPECT_EQ(client.rooms, std::vector<TestClient::Room>{room}) << "once per sign-on";
  // Reset forgets that the room was entered but keeps the directory, so entering works again
  // without another Parse.
  org.Reset();
  EXPECT_TRUE(org.EnterGroupChat());
  EXPECT_EQ(client.rooms.size(), 2u) << "again after a new sign-on";
}

// Request returns true when there is no download to wait for, which is also its answer once the
// directory is loaded. An empty address is a normal setting and is passed over without the "https
// only" message; that line is expected just for the two addresses with another scheme.
TEST(OrganizationTest, NoAddressOrPlainHttpDownloadsNothing) {
  TestClient client;
  for (const char* address : {"", "http://directory.test/org", "ftp://directory.test/org"}) {
    ScopedDirectoryConfig settings(address, kTestKeyHex);
    Organization org(&client);
    LogCapture log;
    EXPECT_TRUE(org.Request("-1000@chat.zarn.im")) << address;
    EXPECT_FALSE(org.downloading()) << address;
    EXPECT_EQ(log.text().find("https only") != std::string::npos, *address != '\0') << address;
  }
}

// --- the download from the local service ---

class OrganizationServiceTest : public ::testing::Test {
 protected:
  // The service has to run before its certificate and key file are read. The settings apply to the
  // whole process, so the old ones are kept for TearDown. The key must be 64 hex digits, or no
  // download could be decrypted.
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    saved_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = service_.ca_cert().string();
    jwbase::SetServiceSettings(settings);
    std::ifstream key_file(service_.state() / "directory-key");
    std::getline(key_file, key_hex_);
    ASSERT_EQ(key_hex_.size(), 64u);
  }
  void TearDown() override { jwbase::SetServiceSettings(saved_); }

  // The query of the last directory request the service logged.
  std::string LastDirectoryQuery() {
    // The log has one JSON object per line, and the last matching line wins. The searched text is
    // 9 characters long, so the value starts at at + 9. With at = 100 and the closing brace at
    // 130, the length is 130 - 100 - 8 = 22, covering 109 to 130 with both braces. Without a
    // directory request the result is empty.
    std::ifstream log(service_.state() / "web-requests.jsonl");
    std::string line, last;
    while (std::getline(log, line)) {
      if (line.find("\"path\": \"/directory\"") != std::string::npos) last = line;
    }
    const size_t at = last.find("\"query\": ");
    return at == std::string::npos ? "" : last.substr(at + 9, last.find('}', at) - at - 8);
  }
  int DirectoryRequests() {
    // Counts all directory requests since the service started, so tests compare running totals: 1
    // after the first download, 2 after the next.
    std::ifstream log(service_.state() / "web-requests.jsonl");
    std::string line;
    int count = 0;
    while (std::getline(log, line)) {
      count += line.find("\"path\": \"/directory\"") != std::string::npos ? 1 : 0;
    }
    return count;
  }
  bool WaitDone(Organization& org) {
    // Processes events while waiting, since the download finishes through the event loop. True
    // means only that the download has ended, whether it succeeded or not; false means that 20
    // seconds passed.
    return testing_support::WaitUntilProcessingEvents([&] { return !org.downloading(); },
                                                      std::chrono::seconds(20));
  }

  // The client comes first because the service keeps its files in the client's directory, which
  // must outlast it.
  TestClient client_;
  testing_support::LocalService service_{client_.dir.path() / "service",
                                         {.half = testing_support::LocalService::Half::kWebOnly}};
  jwbase::ServiceSettings saved_;
  std::string key_hex_;
};

// The uid follows a "?", or an "&" when the address already has a query. It must be encoded:
// unencoded, "a&b=c d" would reach the service as a uid of "a" and a second parameter b. An empty
// uid is still sent. Each case uses a new Organization, so an earlier result cannot suppress the
// request.
TEST_F(OrganizationServiceTest, TheUidIsAppendedToTheAddress) {
  const std::string base = service_.web_url() + "directory";
  const struct {
    std::string address;
    std::string uid;
    std::string query;
  } cases[] = {
      {base, "-100000@chat.localhost", R"({"uid": "-100000@chat.localhost"})"},
      {base + "?site=hq", "-100000@chat.localhost",
       R"({"site": "hq", "uid": "-100000@chat.localhost"})"},
      {base, "", R"({"uid": ""})"},
      {base, "a&b=c d", R"({"uid": "a&b=c d"})"},
  };
  for (const auto& c : cases) {
    ScopedDirectoryConfig settings(c.address, key_hex_);
    Organization org(&client_);
    EXPECT_FALSE(org.Request(c.uid));
    ASSERT_TRUE(WaitDone(org));
    EXPECT_EQ(LastDirectoryQuery(), c.query) << c.address << " " << c.uid;
  }
}

// Request returns false both when it starts a download and when one is already running, so the
// service's own log is used to tell them apart. A failed download clears the requested state,
// which lets the next call try again; after a successful one the call returns true and sends
// nothing.
TEST_F(OrganizationServiceTest, RequestStatesFollowTheServersAnswers) {
  ScopedDirectoryConfig settings(service_.web_url() + "directory", key_hex_);
  Organization org(&client_);
  LoadedRecorder loaded(org);

  // The service knows nobody of this uid: 404.
  EXPECT_FALSE(org.Request("-5@chat.localhost"));
  EXPECT_FALSE(org.Request("-5@chat.localhost")) << "while it runs";
  ASSERT_TRUE(WaitDone(org));
  EXPECT_EQ(DirectoryRequests(), 1) << "the second Request started nothing";
  EXPECT_FALSE(org.requested());
  EXPECT_TRUE(loaded.results.empty()) << "no signal without a 200";

  // The account must be online before the answer arrives, because a directory that was read
  // successfully enters the room straight away.
  client_.SetPresence(client_.model->GetSelf(), 5);
  EXPECT_FALSE(org.Request("-100000@chat.localhost")) << "a new download";
  ASSERT_TRUE(WaitDone(org));
  EXPECT_EQ(DirectoryRequests(), 2);
  EXPECT_EQ(loaded.results, std::vector<bool>{true});
  EXPECT_EQ(org.root().name, "Example Co.");
  EXPECT_GT(org.root().count, 40);
  EXPECT_EQ(org.root().persons.at(0).brimlowid, "-100000");
  EXPECT_TRUE(org.Request("-100000@chat.localhost")) << "loaded";
  EXPECT_EQ(DirectoryRequests(), 2);
  ASSERT_EQ(client_.rooms.size(), 1u) << "a parsed download enters the room";
  EXPECT_EQ(client_.rooms[0].jid, "example-co@conference.chat.zarn.im");
}

}  // namespace
}  // namespace contacts
