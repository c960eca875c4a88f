/*
 * Runs the desktop support routines of the base library against small local substitutes. Name
 * lookups go to a DNS server that runs in two threads of the test process on loopback, crash
 * reporting goes to an object that logs its calls, and folder and autostart tests point XDG
 * variables at a temporary folder. Environment variables and the plugged-in crash glue are
 * process-wide state, so a test that sets them resets them at its end, or later tests would
 * inherit them.
 */
#include "base/system_routines.h"

#include "qt_app.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// The calls form one sequence over state that the routine keeps between them, so their order
// matters. Only the last sound played is remembered: msg.wav may sound again at 1002 because
// online.wav came in between.
TEST(ShouldPlaySound, PlaysTheSameSoundOnceWithinThreeSeconds) {
  EXPECT_TRUE(jwbase::ShouldPlaySound("msg.wav", 1000));
  EXPECT_FALSE(jwbase::ShouldPlaySound("msg.wav", 1002));
  EXPECT_TRUE(jwbase::ShouldPlaySound("online.wav", 1002)) << "another sound plays";
  EXPECT_TRUE(jwbase::ShouldPlaySound("msg.wav", 1002));
  // The last play was at 1002, and 1005 - 1002 = 3 is already outside the window. The call at 990
  // gives a difference of -15, which still counts as too soon.
  EXPECT_TRUE(jwbase::ShouldPlaySound("msg.wav", 1005)) << "three seconds later";
  EXPECT_FALSE(jwbase::ShouldPlaySound("msg.wav", 990)) << "the clock went back";
}

TEST(SoundFilePath, TakesRelativeNamesFromTheProgramFolder) {
  const std::string relative = jwbase::SoundFilePath("sounds/msg.wav");
  // The expected tail "/sounds/msg.wav" is 15 characters long. The folder before it depends on
  // where the test program lies, so only the leading slash is checked.
  EXPECT_EQ(relative.substr(relative.size() - 15), "/sounds/msg.wav");
  EXPECT_EQ(relative[0], '/');
  EXPECT_EQ(jwbase::SoundFilePath("/usr/share/sounds/x.wav"), "/usr/share/sounds/x.wav");
  // The settings' own form, with a backslash between folder and file.
  EXPECT_EQ(jwbase::SoundFilePath("sounds\\message.wav"), jwbase::SoundFilePath("sounds/message.wav"));
}

TEST(AdapterIdList, ReadsTheFirstEightHardwareBytesAsALittleEndianNumber) {
  // Byte 0 is the lowest: the value is 0x5E4D3C2B1A00, which is 103685814950400 in decimal.
  const uint8_t address[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x00, 0x00};
  EXPECT_EQ(jwbase::AdapterIdList::HardwareAddressId(address), "103685814950400");
  // A top byte of 0x80 sets bit 63, and the expected text shows that the id is printed as a signed
  // 64-bit number.
  const uint8_t high[8] = {0, 0, 0, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(jwbase::AdapterIdList::HardwareAddressId(high), "-9223372036854775808");

  // The adapters differ from machine to machine, so the test compares the two results of Build
  // with each other: the text must be the entries joined by "|", with none at either end.
  jwbase::AdapterIdList list;
  ASSERT_TRUE(list.Build());
  std::string joined;
  for (const auto& entry : list.entries) {
    joined += (joined.empty() ? "" : "|") + entry;
  }
  EXPECT_EQ(list.text, joined);
}

TEST(SetAutoStart, RegistersThisProgramWithTheBackgroundOption) {
  testing_support::TempDir dir;
  // Both variables are redirected so that neither the user's own autostart folder nor a
  // system-wide one can influence the result or be changed by it.
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (dir / "system").c_str(), 1);
  EXPECT_FALSE(jwbase::IsAutoStartSet("zarn"));
  ASSERT_TRUE(jwbase::SetAutoStart(true, "zarn"));
  EXPECT_TRUE(jwbase::IsAutoStartSet("zarn"));
  EXPECT_TRUE(jwbase::SetAutoStart(false, "zarn"));
  EXPECT_FALSE(jwbase::IsAutoStartSet("zarn"));
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CONFIG_DIRS");
}

// A name server on a loopback port that answers every A query with the given addresses. As a
// real one does, it answers over UDP only what fits 512 bytes; a longer answer goes out with
// the truncation flag and no records, and the full answer over TCP on the same port.
class FakeNameServer {
 public:
  // Both sockets are ready before the threads start, so a query sent right after construction
  // waits in the socket and is not lost.
  explicit FakeNameServer(std::vector<std::array<uint8_t, 4>> answers)
      : answers_(std::move(answers)) {
    // The TCP port is the UDP one, which another program may hold over TCP: then the pair
    // is made again on another port.
    bool bound = false;
    for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
      // A failed attempt leaves two open sockets, which are closed before the next pair replaces
      // them.
      if (attempt > 0) {
        ::close(udp_);
        ::close(tcp_);
      }
      udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      tcp_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // Port 0 lets the system choose a free UDP port. getsockname then writes that port into the
      // same address, which the TCP bind below uses.
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::bind(udp_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      socklen_t length = sizeof(address);
      ::getsockname(udp_, reinterpret_cast<sockaddr*>(&address), &length);
      port_ = ntohs(address.sin_port);
      const int one = 1;
      ::setsockopt(tcp_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
      bound = ::bind(tcp_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    EXPECT_TRUE(bound) << "no port free over both UDP and TCP";
    ::listen(tcp_, 4);
    // A receive gives up after 50 ms, so the UDP thread looks at stop_ again even when no query
    // comes.
    timeval timeout{0, 50000};
    ::setsockopt(udp_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    udp_thread_ = std::thread([this] { ServeUdp(); });
    tcp_thread_ = std::thread([this] { ServeTcp(); });
  }
  ~FakeNameServer() {
    // The flag is set before the shutdown, so that the TCP thread finds it when accept fails. The
    // sockets are closed only after both joins, because until then the threads still use the
    // descriptors.
    stop_ = true;
    ::shutdown(tcp_, SHUT_RDWR);  // wakes accept()
    udp_thread_.join();
    tcp_thread_.join();
    ::close(udp_);
    ::close(tcp_);
  }
  [[nodiscard]] std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] int tcp_queries() const { return tcp_queries_; }

 private:
  // Builds the answer from a copy of the query, which keeps its id and question, and appends the
  // records. The query must hold at least the 12-byte DNS header; both callers check that.
  std::vector<uint8_t> Reply(const uint8_t* query, size_t size, bool fit_udp) const {
    std::vector<uint8_t> reply(query, query + size);
    reply[2] = 0x81;  // a response, recursion desired
    reply[3] = 0x80;  // recursion available, no error
    // Each record below takes 16 bytes. A bare query for chat.example.org has 34, so 3 answers
    // make 82 bytes and fit, while 400 make 6434 and are truncated over UDP.
    const bool truncated = fit_udp && size + 16 * answers_.size() > 512;
    if (truncated) {
      // This is the truncation bit. The answer count is cleared with it, since no records follow.
      reply[2] |= 0x02;
      reply[6] = reply[7] = 0;
      return reply;
    }
    // The count is big-endian: 400 answers give the bytes 1 and 144.
    reply[6] = static_cast<uint8_t>(answers_.size() >> 8);
    reply[7] = static_cast<uint8_t>(answers_.size());
    for (const auto& a : answers_) {
      // 0xC0 0x0C points back to offset 12, the name in the question. Then come type A, class IN,
      // a lifetime of 60 seconds and the data length 4.
      const uint8_t record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, a[0], a[1], a[2], a[3]};
      reply.insert(reply.end(), std::begin(record), std::end(record));
    }
    return reply;
  }

  void ServeUdp() {
    while (!stop_) {
      uint8_t query[512];
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t n =
          ::recvfrom(udp_, query, sizeof(query), 0, reinterpret_cast<sockaddr*>(&from), &length);
      // Covers the timeout, where n is -1, as well as datagrams shorter than a DNS header.
      if (n < 12) {
        continue;
      }
      const std::vector<uint8_t> reply = Reply(query, static_cast<size_t>(n), /*fit_udp=*/true);
      ::sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  // Serves one connection at a time and answers one query on each before closing it.
  void ServeTcp() {
    while (!stop_) {
      const int client = ::accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        continue;
      }
      // Room for the two-byte length prefix and a query of 512 bytes. With a longer announced
      // length the buffer fills up, recv is asked for 0 bytes, returns 0 and ends the loop.
      uint8_t query[514];
      size_t got = 0;
      // TCP may deliver the query in pieces. The length is read only once both prefix bytes are
      // there; until then the first condition keeps the loop going.
      while (got < 2 || got < 2u + (query[0] << 8 | query[1])) {
        const ssize_t n = ::recv(client, query + got, sizeof(query) - got, 0);
        if (n <= 0) {
          break;
        }
        got += static_cast<size_t>(n);
      }
      // 14 is the prefix plus the DNS header.
      if (got >= 14) {
        // Counted before the reply goes out, so a test that has its answer also sees the count.
        ++tcp_queries_;
        std::vector<uint8_t> reply = Reply(query + 2, got - 2, /*fit_udp=*/false);
        // The prefix is big-endian and does not count itself: a reply of 6434 bytes gets 25 and
        // 34.
        const uint8_t prefix[] = {static_cast<uint8_t>(reply.size() >> 8),
                                  static_cast<uint8_t>(reply.size())};
        reply.insert(reply.begin(), std::begin(prefix), std::end(prefix));
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      ::close(client);
    }
  }

  std::vector<std::array<uint8_t, 4>> answers_;
  int udp_ = -1;
  int tcp_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> tcp_queries_{0};
  std::thread udp_thread_;  // last: started when the rest is ready
  std::thread tcp_thread_;
};

TEST(ResolveHostA, AppendsTheAnswersInOrderWithoutZeroAddresses) {
  FakeNameServer server({{127, 0, 0, 7}, {0, 0, 0, 0}, {127, 0, 0, 9}});
  std::vector<std::string> addresses = {"127.0.0.1"};
  ASSERT_TRUE(jwbase::ResolveHostAWith("chat.example.org", addresses, {server.address()}));
  EXPECT_EQ(addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.7", "127.0.0.9"}));
}

TEST(ResolveHostA, ReadsEveryRecordOfALongAnswerOverTcp) {
  std::vector<std::array<uint8_t, 4>> records;
  for (int i = 0; i < 400; ++i) {
    records.push_back({10, 1, static_cast<uint8_t>(i / 200), static_cast<uint8_t>(i % 200 + 1)});
  }
  FakeNameServer server(records);
  std::vector<std::string> addresses;
  ASSERT_TRUE(jwbase::ResolveHostAWith("chat.example.org", addresses, {server.address()}));
  EXPECT_GT(server.tcp_queries(), 0);
  ASSERT_EQ(addresses.size(), 400u);
  EXPECT_EQ(addresses.front(), "10.1.0.1");
  EXPECT_EQ(addresses.back(), "10.1.1.200");
}

TEST(ResolveHostA, FailsForANameThatResolvesToZeroOnlyAndKeepsTheListOnErrors) {
  FakeNameServer zero({{0, 0, 0, 0}});
  std::vector<std::string> addresses;
  EXPECT_FALSE(jwbase::ResolveHostAWith("chat.example.org", addresses, {zero.address()}));
  EXPECT_TRUE(addresses.empty());

  // The result tells whether the list has entries at the end, not whether this lookup worked. The
  // same list also shows that a failed lookup removes nothing.
  std::vector<std::string> kept = {"127.0.0.5"};
  EXPECT_TRUE(jwbase::ResolveHostAWith("chat.example.org", kept, {"127.0.0.1:1"}))
      << "entries that were there before count";
  EXPECT_EQ(kept, std::vector<std::string>{"127.0.0.5"});
}

TEST(CloseThreadDialogs, ClosesMessageBoxesAndFileDialogsButNotTheApplicationsDialogs) {
#if defined(__SANITIZE_THREAD__)
  // Qt's own file-dialog worker thread shares strings with the UI thread through atomics in a
  // library that ThreadSanitizer does not see; the routine itself is single-threaded.
  GTEST_SKIP() << "Qt's file-dialog worker is not built for ThreadSanitizer";
#endif
  base_test::EnsureQtApp();
  QMessageBox box(QMessageBox::Information, "Zarn", "A question", QMessageBox::Ok);
  QFileDialog files;
  // Keeps the file dialog a Qt widget instead of handing it to the platform's own dialog.
  files.setOption(QFileDialog::DontUseNativeDialog);
  QDialog own_window;  // an application window that happens to derive from QDialog
  for (QWidget* widget : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&files),
                          static_cast<QWidget*>(&own_window)}) {
    widget->show();
  }
  jwbase::CloseThreadDialogs();
  // Events are processed while waiting, so closing may also finish through the event loop.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return !box.isVisible() && !files.isVisible(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(own_window.isVisible());
}

// Logs the calls in order and reports an empty key as an error with a nonzero result, which
// AddCrashAnnotation has to turn into false.
struct FakeGlue : jwbase::CrashReportGlue {
  int SetExceptionHandler(const std::string& app, const std::string& dump) override {
    calls.push_back("set " + app + " " + dump);
    return 0;
  }
  int AnnotateCrashReport(const std::string& key, const std::string& value) override {
    calls.push_back(key + "=" + value);
    return key.empty() ? 1 : 0;
  }
  void UnsetExceptionHandler() override { calls.push_back("unset"); }
  std::vector<std::string> calls;
};

TEST(CrashHandlerEntryPoints, ForwardToThePluggedInGlueAndFailWithoutIt) {
  // Without glue, installing fails but removing succeeds, as there is nothing to remove.
  EXPECT_FALSE(jwbase::InstallCrashHandler("/tmp/dumps"));
  EXPECT_TRUE(jwbase::RemoveCrashHandler());
  FakeGlue glue;
  jwbase::SetCrashReportGlue(&glue);
  EXPECT_TRUE(jwbase::InstallCrashHandler("/tmp/dumps"));
  EXPECT_TRUE(jwbase::AddCrashAnnotation("uid", "42"));
  EXPECT_FALSE(jwbase::AddCrashAnnotation("", "x"));
  EXPECT_TRUE(jwbase::RemoveCrashHandler());
  // The glue is a local object that was handed over by pointer, so it is unplugged before it goes
  // out of scope.
  jwbase::SetCrashReportGlue(nullptr);
  // The refused annotation is in the log too, as "=x": the empty key reaches the glue, and the
  // glue decides.
  EXPECT_EQ(glue.calls, (std::vector<std::string>{"set . /tmp/dumps", "uid=42", "=x", "unset"}));
}

TEST(GetSystemFolders, NamesTheXdgFoldersAndMakesTheApplicationDataFolder) {
  testing_support::TempDir dir;
  // The test does not create "data" itself, so finding a directory there shows that the call made
  // it.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  std::string common;
  std::string user;
  std::string documents;
  EXPECT_TRUE(jwbase::GetSystemFolders(common, user, documents));
  EXPECT_EQ(user, (dir / "data").string());
  EXPECT_EQ(common, user);
  EXPECT_TRUE(std::filesystem::is_directory(user));
  // The documents folder depends on the machine, so it only has to be named.
  EXPECT_FALSE(documents.empty());
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
