/*
 * Drives the three file request tasks with hand-written stanzas through a fake client. The waiting
 * task turns an incoming request into a RequestFile signal, the response task builds the accepting
 * or declining answer, and the sending task puts out a request and waits for the peer's reply.
 * Deliver tells whether a task took the stanza, and TakeSent shows what was put on the wire. The
 * last test covers the name reduction that keeps paths out of a request.
 */
#include "talk/file_share_tasks.h"

#include "fake_task_client.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;

constexpr char kTransfer[] = "http://chat.zarn.im/transfer";

TEST(WaitRequestFileShared, ReportsTheFileNamesInOrderAsNamesOnly) {
  FakeTaskClient client;
  Collector<const RequestFile&> requests;
  auto task = std::make_unique<WaitRequestFileShared>(&client);
  // Connected while the unique_ptr still owns the task; StartTask takes it over on the next line
  // and leaves the pointer empty.
  task->SignalRequest.connect(&requests, &Collector<const RequestFile&>::On);
  net::StartTask(std::move(task));
  EXPECT_TRUE(
      client.Deliver(std::string("<iq xmlns='jabber:client' type='get' id='ft1' "
                                 "from='bob@chat.example/pc'><query xmlns='") +
                     kTransfer +
                     "'><file>b.txt</file><file>../../.bashrc</file><file>a.png</file>"
                     "<file>C:\\Windows\\evil.dll</file><file>..</file><file/></query></iq>"));
  ASSERT_EQ(requests.values.size(), 1u);
  // Six file elements become four names: ../../.bashrc is cut to .bashrc and the Windows path to
  // evil.dll, while .. and the empty element leave no name and are dropped.
  EXPECT_EQ(requests.values[0], (RequestFile{net::Jid("bob@chat.example/pc"),
                                             "ft1",
                                             {"b.txt", ".bashrc", "a.png", "evil.dll"}}));
  EXPECT_TRUE(client.TakeSent().empty());  // the user answers
}

TEST(WaitRequestFileShared, RefusesARequestWithoutFilesAndLeavesOtherStanzas) {
  FakeTaskClient client;
  Collector<const RequestFile&> requests;
  auto task = std::make_unique<WaitRequestFileShared>(&client);
  task->SignalRequest.connect(&requests, &Collector<const RequestFile&>::On);
  net::StartTask(std::move(task));
  // A false result means the stanza was left for other handlers. Here the transfer query is the
  // second child, behind a foreign element; the next stanza has the query first but is a set, not
  // a get.
  EXPECT_FALSE(
      client.Deliver(std::string("<iq xmlns='jabber:client' type='get' id='x' from='b@c/r'>"
                                 "<other xmlns='o'/><query xmlns='") +
                     kTransfer + "'><file>a</file></query></iq>"));
  EXPECT_FALSE(
      client.Deliver(std::string("<iq xmlns='jabber:client' type='set' id='x' from='b@c/r'>"
                                 "<query xmlns='") +
                     kTransfer + "'><file>a</file></query></iq>"));
  // The single name .. reduces to nothing, so the request counts as one without files. The task
  // takes it and answers bad-request itself, and no signal reaches the user.
  EXPECT_TRUE(client.Deliver(std::string("<iq xmlns='jabber:client' type='get' id='ft2' "
                                         "from='b@c/r'><query xmlns='") +
                             kTransfer + "'><file>..</file></query></iq>"));
  EXPECT_TRUE(requests.values.empty());
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{Canonical(
                "<iq xmlns='jabber:client' type='error' to='b@c/r' id='ft2'><error type='modify'>"
                "<bad-request xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>")});
}

TEST(SendResponseFileShared, AcceptsWithAResultAndDeclinesWithAConflictBeforeTheQuery) {
  FakeTaskClient client;
  SendResponseFileShared accept(&client);
  accept.Send(RequestResult{net::Jid("bob@chat.example/pc"), "ft1", true});
  EXPECT_EQ(accept.prepared()->Str(),
            Canonical(std::string("<iq xmlns='jabber:client' type='result' to='bob@chat.example/pc'"
                                  " id='ft1'><query xmlns='") +
                      kTransfer + "'/></iq>"));
  SendResponseFileShared decline(&client);
  decline.Send(RequestResult{net::Jid("bob@chat.example/pc"), "ft1", false});
  EXPECT_EQ(decline.prepared()->Str(),
            Canonical(std::string("<iq xmlns='jabber:client' type='error' to='bob@chat.example/pc'"
                                  " id='ft1'><error xmlns='' type='cancel'>"
                                  "<conflict xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
                                  "<query xmlns='") +
                      kTransfer + "'/></iq>"));
  // The printed text itself must carry the empty namespace on the error element, in addition to
  // the comparison above.
  EXPECT_NE(decline.prepared()->Str().find("xmlns=\"\""), std::string::npos);
}

TEST(SendRequestFileShared, AsksThePeerAndEndsOnlyOnItsAnswer) {
  FakeTaskClient client;
  SendRequestFileShared task(&client);
  // Send prepares the stanza and Start puts it out, so the request must be filled in before the
  // task starts.
  task.Send(RequestFile{net::Jid("bob@chat.example/pc"), "", {"a.txt", "b.txt"}});
  task.Start();
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{Canonical(
                std::string("<iq xmlns='jabber:client' type='get' to='bob@chat.example/pc' id='1'>"
                            "<query xmlns='") +
                kTransfer + "'><file>a.txt</file><file>b.txt</file></query></iq>")});
  // The id matches but the sender does not, so the answer is not taken and the task keeps waiting.
  EXPECT_FALSE(client.Deliver(
      "<iq xmlns='jabber:client' type='result' id='1' from='eve@chat.example/pc'/>"));
  // The peer's own request that happens to carry the same id (ids are counted per client) is
  // no answer, and is left to the handler it is for.
  EXPECT_FALSE(client.Deliver(
      "<iq xmlns='jabber:client' type='set' id='1' from='bob@chat.example/pc'><x/></iq>"));
  EXPECT_FALSE(task.IsDone());
  // An error from the right peer ends the wait just as a result would; the bare stanza without a
  // query is enough.
  EXPECT_TRUE(
      client.Deliver("<iq xmlns='jabber:client' type='error' id='1' from='bob@chat.example/pc'/>"));
  EXPECT_TRUE(task.IsDone());
}

TEST(FileNameOnly, KeepsTheLastPartOfAName) {
  // Both kinds of slash separate parts. A name ending in a slash has an empty last part, and . and
  // .. become empty because they name folders, while ... is an ordinary file name and stays.
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "a.txt"}, {"/etc/passwd", "passwd"},
      {"..\\..\\x", "x"}, {"dir/", ""},
      {".", ""},          {"..", ""},
      {"...", "..."},     {"", ""}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(FileNameOnly(in), out);
  }
}

}  // namespace
}  // namespace jwtalk
