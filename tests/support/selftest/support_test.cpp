#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "support/xvfb_server.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace testing_support {
namespace {

TEST(TempDir, IsRemovedWithItsContents) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    // The explicit length matters: the data begins with a zero byte, so as a plain C string it
    // would be empty.
    WriteFileBytes(dir / "a.bin", std::string("\0\1\2", 3));
    EXPECT_EQ(ReadFileBytes(dir / "a.bin"), std::string("\0\1\2", 3));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Fixtures, SharedFixturesAreReachableAndCopiesAreWritable) {
  const auto source = SharedFixturePath("sqlite2/not-a-db.db");
  ASSERT_TRUE(std::filesystem::exists(source)) << source;
  TempDir dir;
  const auto copy = CopyFixture(source, dir.path());
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(source));
  // A copy that kept the mode of a read-only source would refuse this write.
  WriteFileBytes(copy, "changed");
  EXPECT_EQ(ReadFileBytes(copy), "changed");
}

TEST(ChildProcess, StopsALongRunningChildAndSeesItsExit) {
  // The sleep is far longer than the test should take, so an ended child here is the work of Stop.
  ChildProcess sleeper({.argv = {"sleep", "30"}});
  EXPECT_TRUE(sleeper.Running());
  sleeper.Stop();
  EXPECT_FALSE(sleeper.Running());

  // This child ends by itself, and Running has to notice without a call to Stop.
  ChildProcess quick({.argv = {"true"}});
  EXPECT_TRUE(WaitUntil([&] { return !quick.Running(); }, std::chrono::seconds(5)));
}

TEST(ChildProcess, FreePortIsFreeUntilAServerTakesIt) {
  const int port = FreeLoopbackPort();
  EXPECT_GT(port, 0);
  // Nothing listens on the port yet, so the wait must run out; a short limit is enough.
  EXPECT_FALSE(WaitForLoopbackPort(port, std::chrono::milliseconds(50)));
}

// Lets unique_ptr release a certificate through OpenSSL's own function.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

std::unique_ptr<X509, X509Free> ReadCert(const std::filesystem::path& path) {
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) {
    return nullptr;
  }
  // The result is null when the file holds no readable certificate, which the caller's assertion
  // catches just like a missing file.
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  fclose(f);
  return std::unique_ptr<X509, X509Free>(cert);
}

TEST(TestCa, IssuesCertificatesThatVerifyAgainstItForTheirHostOnly) {
  TempDir dir;
  TestCa ca(dir.path());
  const auto issued = ca.IssueServerCert("chat.zarn.test");
  auto leaf = ReadCert(issued.cert);
  auto root = ReadCert(ca.ca_cert());
  ASSERT_TRUE(leaf && root);

  // The store holds only the test's authority, so a verified leaf must chain to it. The store
  // takes its own reference, so `root` still frees its own.
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, root.get());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf.get(), nullptr);
  EXPECT_EQ(X509_verify_cert(ctx), 1);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);

  // The function answers 1 for a match, 0 for none and a negative number for an error, hence the
  // comparison with 1.
  EXPECT_EQ(X509_check_host(leaf.get(), "chat.zarn.test", 0, 0, nullptr), 1);
  EXPECT_NE(X509_check_host(leaf.get(), "other.zarn.test", 0, 0, nullptr), 1);
}

// A client reaches the test's own X server, and the server is gone with the object.
TEST(XvfbServer, AcceptsAClientUntilItIsDestroyed) {
  ASSERT_TRUE(XvfbServer::Available()) << "Xvfb is installed by ./x setup";
  TempDir dir;
  auto server = XvfbServer::Start(dir.path());
  ASSERT_TRUE(server) << "Xvfb is installed but did not start";
  const std::string display = server->display();
  const std::string probe = "xdpyinfo -display " + display + " >/dev/null 2>&1";
  // Success here also shows that xdpyinfo is installed, so the failure after the reset can be put
  // down to the server being gone.
  EXPECT_EQ(std::system(probe.c_str()), 0);
  server.reset();
  EXPECT_NE(std::system(probe.c_str()), 0);
}

// A flat fill and an empty box are blank; a drawn face is not; an area off the picture fails.
TEST(Screenshot, AreasShowingTwoColoursAtMostAreBlank) {
  QImage picture(60, 20, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setPen(Qt::black);
  // With a one-pixel pen this covers 22 to 37 across and 2 to 17 down. The area named "box" leaves
  // a pixel of white around it and so sees just black and white.
  p.drawRect(22, 2, 15, 15);  // an empty box
  // Switched on only after the box, whose edges must not blend into further colours.
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 204, 0));
  p.drawEllipse(42, 2, 15, 15);  // a face
  p.end();
  const std::vector<NamedArea> cases = {
      {"flat", QRect(2, 2, 16, 16)}, {"box", QRect(21, 1, 18, 18)}, {"face", QRect(41, 1, 18, 18)}};
  const ::testing::AssertionResult all = AreasAreDrawn(picture, cases);
  EXPECT_FALSE(all);
  EXPECT_STREQ(all.message(), "blank: flat box");
  EXPECT_TRUE(AreasAreDrawn(picture, {cases[2]}));
  // The area reaches column 69 and row 29, while the picture ends at column 59 and row 19.
  EXPECT_STREQ(AreasAreDrawn(picture, {{"off", QRect(50, 10, 20, 20)}}).message(),
               "blank: off (outside the picture)");
}

}  // namespace
}  // namespace testing_support
