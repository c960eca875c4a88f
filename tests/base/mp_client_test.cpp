/*
 * Runs the client side of the link to a companion process against a fake companion. The client
 * reads a window handle and a process id from serverinfo.bin, checks that they belong together,
 * announces itself over the message channel, and then takes commands from that process only. The
 * fixture redirects the data and runtime folders through environment variables, so these must be
 * set before a client creates its window. Most checks rely on the exact byte layout of the
 * messages, and the fake companion normally lives in the test process, which is why getpid() is
 * the matching id.
 */
#include "base/mp_jwtalk.h"
#include "base/service_settings.h"
#include "platform/named_mutex.h"
#include "qt_app.h"
#include "support/child_process.h"
#include "support/fake_companion.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Reads four bytes in the machine's own byte order. The copy avoids an unaligned access, since the
// offset may be any number; the caller must make sure that at + 4 lies within the string.
uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

using testing_support::FakeCompanion;

// Records the order of lost and found events and makes WindowProc callable, so that a test can
// hand in a message without the channel. The product id zarnapp comes back in the announcement and
// in the mutex names below.
class Client : public jwbase::MPJwtalk {
 public:
  Client() : MPJwtalk("zarnapp") {}
  using MPJwtalk::WindowProc;
  std::vector<std::string> events;

 protected:
  void OnServerLost() override { events.push_back("lost"); }
  // Must pass the call on, or the base class's own reaction to a found companion would be missing.
  // The event is noted first, so the list keeps the order in which the calls came in.
  void OnServerFound() override {
    events.push_back("found");
    MPJwtalk::OnServerFound();
  }
};

// Collects what the client signals. The sigslot base drops the connections when a listener is
// destroyed, so a listener declared after its client may go first: the client's destructor then
// has no dead receiver to call.
struct Listener : sigslot::has_slots<> {
  void OnFound() { ++found; }
  void OnCommand(int code) { commands.push_back(code); }
  void OnCloseModel(const jwbase::CloseModel& model) { models.push_back(model); }
  int found = 0;
  std::vector<int> commands;
  std::vector<jwbase::CloseModel> models;
};

class MPClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::EnsureQtApp();
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    // Claims of a folder of the test's own: a zarn of the same user may be running.
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    service_dir_ = dir_ / jwbase::GetServiceSettings().social_web_domain;
    std::filesystem::create_directories(service_dir_);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_RUNTIME_DIR");
  }

  // Writes the handle in bytes 0 to 3 and the process id in bytes 4 to 7, both in native byte
  // order. The text after them shows that a reader must accept a longer file and use only the
  // first eight bytes.
  void WriteServerInfo(platform::WindowHandle handle, uint32_t pid) {
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &handle, 4);
    std::memcpy(&bytes[4], &pid, 4);
    testing_support::WriteFileBytes(service_dir_ / "serverinfo.bin", bytes + "ignored");
  }

  testing_support::TempDir dir_;
  std::filesystem::path service_dir_;
};

TEST_F(MPClientTest, AnnouncesItselfToTheCompanionNamedInServerInfo) {
  FakeCompanion companion;
  WriteServerInfo(companion.handle(), static_cast<uint32_t>(getpid()));
  Client client;
  Listener listener;
  client.SignalServerFound.connect(&listener, &Listener::OnFound);
  const int& found = listener.found;
  ASSERT_TRUE(jwbase::MPClient::RegisterWindowClass());
  ASSERT_TRUE(client.CreateClientWindow());
  EXPECT_EQ(client.service_dir(), service_dir_);
  EXPECT_TRUE(client.connected());
  EXPECT_EQ(found, 1);
  EXPECT_EQ(client.server_hwnd(), companion.handle());

  ASSERT_TRUE(companion.WaitForCount(1));
  // Waiting for the count comes first because the message arrives through the channel, and
  // indexing an empty list would be undefined.
  const platform::ChannelMessage hello = companion.received()[0];
  EXPECT_EQ(hello.message, platform::kCopyDataMessage);
  EXPECT_EQ(hello.wparam, jwbase::MP_CLIENT_HELLO);
  ASSERT_EQ(hello.data.size(), jwbase::kClientInfoSize);
  // The name is a terminated string at byte 520, so building it from a C string stops at its end.
  // The process id follows at 620 and the client's own window handle at 624.
  EXPECT_EQ(std::string(hello.data.c_str() + 520), "zarnapp");
  EXPECT_EQ(Word(hello.data, 620), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(Word(hello.data, 624), client.hwnd());
  EXPECT_NE(hello.data[0], '\0');  // the program's path in UTF-16
  EXPECT_EQ(hello.data[1], '\0');

  client.CheckServer();  // known: no second announcement
  EXPECT_EQ(found, 1);

  // Both arguments test the field limits: 200 letters go into 128 bytes, and 16 digits fill their
  // 16 bytes exactly.
  EXPECT_EQ(
      client.SendUserInfoData(jwbase::WM_USER_LOGINSUSS, std::string(200, 'a'), "1000012345678901"),
      1);
  ASSERT_TRUE(companion.WaitForCount(2));
  const platform::ChannelMessage info = companion.received()[1];
  EXPECT_EQ(info.wparam, jwbase::WM_USER_LOGINSUSS);
  ASSERT_EQ(info.data.size(), jwbase::kUserInfoDataSize);
  EXPECT_EQ(info.data.substr(0, 128), std::string(128, 'a'));  // cut to its field
  EXPECT_EQ(info.data.substr(128, 16), "1000012345678901");    // fills it, no terminator
  // The client info block follows the two text fields, at 128 + 16 = 144, so its process id is
  // found at 144 + 620 = 764.
  EXPECT_EQ(Word(info.data, 144 + 620), static_cast<uint32_t>(getpid()));
}

TEST_F(MPClientTest, KeepsProbingWhileNoCompanionRunsAndFindsOneThatStartsLater) {
  Client client;
  Listener listener;
  client.SignalServerFound.connect(&listener, &Listener::OnFound);
  const int& found = listener.found;
  ASSERT_TRUE(client.CreateClientWindow());
  EXPECT_FALSE(client.connected());
  EXPECT_FALSE(client.probe_stopped());
  // The result is 1 when a companion took the message, as in the test above; without one it must
  // be something else.
  EXPECT_NE(client.SendUserInfoData(jwbase::MP_LOGGING_IN, "ann", ""), 1);

  FakeCompanion companion;
  WriteServerInfo(companion.handle(), static_cast<uint32_t>(getpid()));
  client.CheckServer();
  EXPECT_TRUE(client.connected());
  EXPECT_EQ(found, 1);

  client.EndSession();
  // With the file gone, a probe would report the companion as lost, as the replacement test shows.
  // Still being connected therefore proves that CheckServer did nothing.
  std::filesystem::remove(service_dir_ / "serverinfo.bin");
  client.CheckServer();
  EXPECT_TRUE(client.connected()) << "no probe after the session ended";
}

TEST_F(MPClientTest, IgnoresAStaleOrForeignServerInfo) {
  FakeCompanion companion;
  // Supplies a process id that is alive but does not own the companion's channel, so a check for
  // mere existence would not be enough to refuse it.
  testing_support::ChildProcess other({.argv = {"sleep", "30"}});
  struct Case {
    const char* what;
    platform::WindowHandle handle;
    uint32_t pid;
  };
  const Case cases[] = {
      {"a live channel of this process, but the file names another", companion.handle(),
       static_cast<uint32_t>(other.pid())},
      {"a process that does not exist", companion.handle(), 0x7FFFFFF0u},
      {"a window that does not exist", 12345, static_cast<uint32_t>(getpid())},
      {"no values", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteServerInfo(c.handle, c.pid);
    Client client;
    ASSERT_TRUE(client.CreateClientWindow());
    EXPECT_FALSE(client.connected());
    // A companion that was never accepted must not be reported as lost either, so the list stays
    // empty instead of holding only a "lost".
    EXPECT_TRUE(client.events.empty());
  }
  EXPECT_TRUE(companion.received().empty());
}

TEST_F(MPClientTest, ReportsLostThenFoundWhenANewCompanionReplacesTheOld) {
  FakeCompanion first;
  WriteServerInfo(first.handle(), static_cast<uint32_t>(getpid()));
  Client client;
  ASSERT_TRUE(client.CreateClientWindow());
  // The first companion is still running at this point. The change in serverinfo.bin alone makes
  // the client drop it and announce itself to the second.
  FakeCompanion second;
  WriteServerInfo(second.handle(), static_cast<uint32_t>(getpid()));
  client.CheckServer();
  EXPECT_EQ(client.events, (std::vector<std::string>{"found", "lost", "found"}));
  EXPECT_EQ(client.server_hwnd(), second.handle());
  ASSERT_TRUE(second.WaitForCount(1));
  EXPECT_EQ(second.received()[0].wparam, jwbase::MP_CLIENT_HELLO);

  std::filesystem::remove(service_dir_ / "serverinfo.bin");
  client.CheckServer();
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(client.events.back(), "lost");
}

TEST_F(MPClientTest, TakesCommandsFromItsCompanionOnly) {
  FakeCompanion companion;
  WriteServerInfo(companion.handle(), static_cast<uint32_t>(getpid()));
  Client client;
  Listener listener;
  client.SignalServerCmd.connect(&listener, &Listener::OnCommand);
  client.SignalCloseModel.connect(&listener, &Listener::OnCloseModel);
  const std::vector<int>& commands = listener.commands;
  const std::vector<jwbase::CloseModel>& models = listener.models;
  ASSERT_TRUE(client.CreateClientWindow());

  // Over the real channel, from the companion's process (this one).
  std::thread sender([&client] {
    const char byte = 1;
    (void)platform::SendCopyData(client.hwnd(), jwbase::WM_USER_LOGINSUSS, &byte, 1, 2000ms);
  });
  // The message is sent from another thread so that this one is free to process events, which is
  // what delivers it to the client. Joining before the wait would leave nobody to answer the
  // sender.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !commands.empty(); }, 5s));
  sender.join();
  EXPECT_EQ(commands, std::vector<int>{jwbase::WM_USER_LOGINSUSS});

  platform::ChannelMessage model;
  model.message = platform::kCopyDataMessage;
  model.wparam = jwbase::MP_CLOSE_MODEL;
  // WindowProc is called directly here, so the sender's id has to be filled in by hand; it must be
  // the companion's for the command to count.
  model.sender_pid = getpid();
  model.data = std::string(3000, '\x07');
  client.WindowProc(model);
  model.data = std::string(10, '\x09');
  client.WindowProc(model);
  ASSERT_EQ(models.size(), 2u);
  // A model has a fixed size. Of 3000 bytes the surplus is cut and index 2055 still holds data;
  // with 10 bytes the rest is zero, so nothing of the previous, longer message shows through.
  EXPECT_EQ(models[0][2055], 7);
  EXPECT_EQ(models[1][9], 9);
  EXPECT_EQ(models[1][10], 0);
  EXPECT_EQ(models[1][2055], 0);

  // From a process that is not the companion: a child of this one on the same channel. It
  // uses system calls only, with everything prepared before the fork.
  sockaddr_un address{};
  // The address is zeroed at the start and at most size - 1 characters are copied, so the path
  // stays terminated.
  address.sun_family = AF_UNIX;
  const std::string path =
      (platform::MessageChannelFolder() / (std::to_string(client.hwnd()) + ".sock")).string();
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // The frame is 4 bytes of tag, 4 words of 4 bytes and 1 byte of payload: 4 + 16 + 1 = 21, which
  // puts the payload at index 20.
  char frame[21] = {'Z', 'M', 'C', '1'};
  const uint32_t fields[4] = {platform::kCopyDataMessage, jwbase::MP_LOGGING_IN, 0, 1};
  std::memcpy(frame + 4, fields, sizeof(fields));
  frame[20] = 'x';
  const pid_t foreign = ::fork();
  ASSERT_GE(foreign, 0);
  // The test process has more than one thread in play, and a forked child has only the calling
  // one, so a lock held elsewhere would never be released. Hence plain system calls, and _exit,
  // which skips destructors and exit handlers that belong to the parent.
  if (foreign == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    char answer[4];
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      ::write(fd, frame, sizeof(frame)) == sizeof(frame) &&
                      ::read(fd, answer, sizeof(answer)) == sizeof(answer);
    ::_exit(sent ? 0 : 1);
  }
  int status = -1;
  // The child blocks in read until it is answered, and the answer needs this thread to process
  // events. A blocking waitpid would hang both, so the exit is polled with WNOHANG between events.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return ::waitpid(foreign, &status, WNOHANG) == foreign; }, 10s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the foreign message arrived";
  EXPECT_EQ(commands, std::vector<int>{jwbase::WM_USER_LOGINSUSS}) << "the foreign one is ignored";
}

TEST_F(MPClientTest, SaysGoodByeWhenDestroyed) {
  FakeCompanion companion;
  WriteServerInfo(companion.handle(), static_cast<uint32_t>(getpid()));
  {
    // The inner scope ends the client's life while the companion is still there to receive the
    // farewell. Message 0 is the hello, message 1 the bye.
    Client client;
    ASSERT_TRUE(client.CreateClientWindow());
  }
  ASSERT_TRUE(companion.WaitForCount(2));
  EXPECT_EQ(companion.received()[1].wparam, jwbase::MP_CLIENT_BYE);
  EXPECT_EQ(companion.received()[1].data.size(), jwbase::kClientInfoSize);
}

TEST_F(MPClientTest, GuardsOneInstanceAndOneLogInPerAccount) {
  Client first;
  EXPECT_TRUE(first.CreateInstanceMutex());
  EXPECT_TRUE(first.CreateInstanceMutex()) << "asked again: still this instance's";
  Client second;
  // Refused although both clients live in the same process: the claim belongs to the client
  // object, not to the process.
  EXPECT_FALSE(second.CreateInstanceMutex());

  const std::string domain = jwbase::GetServiceSettings().social_web_domain;
  // An empty account name adds no third part, so this name stays apart from that of any account.
  EXPECT_EQ(first.LoginMutexName(""), domain + "$zarnapp");
  EXPECT_EQ(first.LoginMutexName("ann"), domain + "$zarnapp$ann");
  // Stands in for another instance logged in as ann. It must stay alive during the checks, because
  // the claim goes with the object.
  platform::NamedMutex held(first.LoginMutexName("ann"), /*create=*/true);
  EXPECT_TRUE(first.IsUserLoggedInElsewhere("ann"));
  EXPECT_FALSE(first.IsUserLoggedInElsewhere("bob"));
  EXPECT_FALSE(first.IsUserLoggedInElsewhere(""));

  // A null product id reads as an empty one. Its instance claim succeeds while the first client
  // still holds its own, so the name must depend on the product.
  jwbase::MPClient anonymous(nullptr);
  EXPECT_TRUE(anonymous.CreateInstanceMutex());
  EXPECT_EQ(anonymous.GetProductId(), "");
}

}  // namespace
