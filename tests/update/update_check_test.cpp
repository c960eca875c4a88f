/*
 * Runs the whole update check against a local TLS server: fetch the signed manifest, compare
 * versions, download the package, verify it and leave it in the update folder for the next start.
 * The fixture serves manifests, packages and signatures, and each test alters some of them before
 * starting an AutoUpdate. Signals are collected by recorders, so a check is judged by its sequence
 * of states, the number of package requests and the files it leaves behind. Results are read only
 * once no HTTP request is alive any more.
 */
#include "base/async_http_request.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "net/logging.h"
#include "support/http_test_server.h"
#include "support/qt_application.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "update/auto_update.h"
#include "update/package_check.h"
#include "update_test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace update {
namespace {

namespace fs = std::filesystem;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;

// The constant exists for its initializer, which runs before main and so registers the Qt
// application in time for the tests.
const bool kQtApplication = testing_support::AddQtApplicationEnvironment("update_tests");

HttpTestResponse Answer(std::string body, int status = 200) {
  HttpTestResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Upper(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Keeps the signals of one check in order. States are stored as plain integers so that they
// compare directly with the lists in the tests.
class StateRecorder : public sigslot::has_slots<> {
 public:
  void Watch(AutoUpdate& update) {
    update.SignalState.connect(this, &StateRecorder::OnState);
    update.SignalUpdateReady.connect(this, &StateRecorder::OnReady);
  }
  void OnState(LiveUpdate::STATE state) { states.push_back(static_cast<int>(state)); }
  void OnReady(const Update& update) { ready.push_back(update.version); }

  std::vector<int> states;
  std::vector<std::string> ready;
};

// SignalProgress comes on the HTTP thread.
class ProgressRecorder : public sigslot::has_slots<> {
 public:
  void OnProgress(unsigned bytes) {
    const std::lock_guard guard(lock);
    counts.push_back(bytes);
  }

  std::mutex lock;
  std::vector<unsigned> counts;
};

// An update server over TLS with a manifest, a package and their signatures, on a test
// install whose updater is shipped.
class UpdateCheck : public ::testing::Test {
 protected:
  // The members are built in declaration order: the CA needs the temporary folder, the server the
  // certificate issued by that CA. The body then makes the client trust the CA, and keeps the
  // package, its signature and its digests in memory so that each case can serve them intact or
  // altered.
  UpdateCheck()
      : ca_(temp_.path()),
        issued_(ca_.IssueServerCert("127.0.0.1")),
        server_({.tls = true, .cert_chain = issued_.cert, .key = issued_.key}) {
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = ca_.ca_cert().string();
    jwbase::SetServiceSettings(settings);
    update_test::WriteSignedProgramPackage(temp_ / "package.zip", "1.128", install_.record(),
                                           install_.key());
    package_ = ReadBytes(temp_ / "package.zip");
    package_signature_ = ReadBytes(SignaturePath(temp_ / "package.zip"));
    digests_ = *DigestFile(temp_ / "package.zip");
  }
  ~UpdateCheck() override { jwbase::SetServiceSettings(saved_); }

  // Builds a manifest with one complete package. Version, digests and size are parameters because
  // these are what the cases falsify, while the package URL stays the same.
  std::string Manifest(const std::string& version, const std::string& sha1,
                       const std::string& sha256, std::size_t size) const {
    return R"(<?xml version="1.0"?><updates><program><patch url=")" + server_.Url("/zarn-update") +
           R"(" size="1" sha1_hash="x"/></program>)" +
           R"(<update type="major" name="Zarn" version=")" + version +
           R"(" utime="1765000000" detail="d" detail_url="u"><patches><patch type="complete" url=")" +
           server_.Url("/packages/complete.mar") + R"(" size=")" + std::to_string(size) +
           R"(" sha1_hash=")" + sha1 + R"(" sha256=")" + sha256 +
           R"("/></patches></update></updates>)";
  }
  std::string NewerManifest() const {
    return Manifest("1.128", digests_.sha1, digests_.sha256, package_.size());
  }
  // The signature covers exactly the bytes served and is expected at the manifest's path plus
  // ".sig".
  void ServeManifest(const std::string& path, const std::string& manifest) {
    server_.Serve(path, Answer(manifest));
    server_.Serve(path + ".sig", Answer(install_.key().Sign(manifest)));
  }
  // The first request gets first_status and the later ones later_status, so 500 followed by 200
  // plays a server that recovers before the retry. Failed requests are counted too.
  void ServePackage(int first_status = 200, int later_status = 200) {
    server_.Handle("/packages/complete.mar", [this, first_status, later_status](const auto&) {
      const int status = package_requests_++ == 0 ? first_status : later_status;
      return Answer(status == 200 ? package_ : "error", status);
    });
    server_.Serve("/packages/complete.mar.sig", Answer(package_signature_));
  }
  // Empty arguments stand for the install's own key and the test server, so an empty key cannot be
  // passed on through here.
  AutoUpdate MakeUpdate(std::string server = {}, std::string key = {}) {
    return AutoUpdate(
        "Zarn", "1.127", install_.base_folder(),
        {install_.program_folder(), "zarn", key.empty() ? install_.key().public_base64() : key,
         server.empty() ? server_.Url("/") : server});
  }
  // Runs the check until every request it made has ended: no state can follow then.
  std::vector<int> RunCheck(AutoUpdate& update, StateRecorder& recorder) {
    // Connected before the start, so that the first state is not missed.
    recorder.Watch(update);
    update.Start();
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
        [] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == 0; },
        std::chrono::seconds(60)));
    return recorder.states;
  }
  // A missing folder gives an empty list through the error code instead of an exception. The names
  // are sorted because directory order is unspecified.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(install_.update_folder(), error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared first, so it holds the settings from before the constructor changes them; the
  // destructor puts them back.
  const jwbase::ServiceSettings saved_ = jwbase::GetServiceSettings();
  testing_support::TempDir temp_;
  testing_support::TestCa ca_;
  testing_support::TestCa::Issued issued_;
  HttpTestServer server_;
  update_test::TestInstall install_;
  std::string package_;
  std::string package_signature_;
  FileDigests digests_;
  std::atomic<int> package_requests_{0};
};

TEST_F(UpdateCheck, DownloadsAVerifiedNewerPackageForTheNextStart) {
  ServeManifest("/Zarn/1.127/upgrade.xml", NewerManifest());
  ServePackage();
  AutoUpdate update = MakeUpdate();
  ProgressRecorder progress;
  update.SignalProgress.connect(&progress, &ProgressRecorder::OnProgress);
  StateRecorder recorder;
  // The full course of a successful check. The cases of the next test are shorter or longer
  // variants of this list.
  EXPECT_EQ(RunCheck(update, recorder), (std::vector<int>{1, 7, 2, 4, 5}));
  EXPECT_EQ(recorder.ready, std::vector<std::string>{"1.128"});
  EXPECT_EQ(FolderEntries(),
            (std::vector<std::string>{"complete_1.128.mar", "complete_1.128.mar.sig"}));
  EXPECT_EQ(ReadBytes(install_.update_folder() / "complete_1.128.mar"), package_);
  // The folder is open to its owner alone, and the package can be read and written by its owner
  // alone.
  EXPECT_EQ(fs::status(install_.update_folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(install_.update_folder() / "complete_1.128.mar").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // The manifest's utime is kept in the configuration once the update has been taken.
  EXPECT_EQ(jwbase::AppConfig().GetString("update.time"), "1765000000");
  const std::lock_guard guard(progress.lock);
  ASSERT_FALSE(progress.counts.empty());
  // The counts are running totals, so the last one equals the package size.
  EXPECT_EQ(progress.counts.back(), package_.size());
}

// Each way a check ends early, and what it leaves: never a part of a package.
TEST_F(UpdateCheck, FailuresEndTheCheckAndLeaveNoPartOfAPackage) {
  struct Case {
    const char* what;
    std::vector<int> states;
    int package_requests;
  };
  // A failed download or verification is tried once more, hence two requests and a repeated 4.
  // There is no second try when the manifest came from the product's fallback path or a partial
  // package was handed over. A bad manifest signature stops the check after 1, without turning to
  // the fallback. A digest or signature mismatch still shows 5, since the download itself
  // finished, so 5 alone does not mean that the package was accepted.
  const Case cases[] = {
      {"version manifest missing: the product's", {1, 3, 1, 7, 2}, 0},
      {"both manifests missing", {1, 3, 1, 3}, 0},
      {"own version offered", {1, 7, 2}, 0},
      {"a downgrade offered", {1, 7, 2}, 0},
      {"package 500 twice", {1, 7, 2, 4, 6, 4, 6}, 2},
      {"package 500 once", {1, 7, 2, 4, 6, 4, 5}, 2},
      {"digest mismatch", {1, 7, 2, 4, 5, 4, 5}, 2},
      {"upper-case digests", {1, 7, 2, 4, 5}, 1},
      {"package signature changed", {1, 7, 2, 4, 5, 4, 5}, 2},
      {"package longer than its size", {1, 7, 2, 4, 6, 4, 6}, 2},
      {"a partial package was handed over", {1, 7, 2, 4, 6}, 1},
      {"no retry after the fallback", {1, 3, 1, 7, 2, 4, 6}, 1},
      {"manifest signature changed", {1}, 0},
      {"manifest signature missing", {1}, 0},
      {"manifest signed by another key", {1}, 0},
      {"no updater shipped", {1, 7, 8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    // The cases share one fixture, so the counter, the update folder and both manifest paths are
    // reset before each.
    package_requests_ = 0;
    for (const auto& name : FolderEntries()) {
      fs::remove(install_.update_folder() / name);
    }
    server_.Serve("/Zarn/1.127/upgrade.xml", Answer("", 404));
    server_.Serve("/Zarn/upgrade.xml", Answer("", 404));
    const std::string version_manifest = "/Zarn/1.127/upgrade.xml";
    if (what == "version manifest missing: the product's") {
      ServeManifest("/Zarn/upgrade.xml",
                    Manifest("1.127", digests_.sha1, digests_.sha256, package_.size()));
    } else if (what == "own version offered") {
      ServeManifest(version_manifest,
                    Manifest("1.127", digests_.sha1, digests_.sha256, package_.size()));
    } else if (what == "a downgrade offered") {
      // Version parts compare as numbers: 1.99 is older than 1.127 because 99 is less than 127,
      // although a text comparison would put it later.
      ServeManifest(version_manifest,
                    Manifest("1.99", digests_.sha1, digests_.sha256, package_.size()));
    } else if (what == "digest mismatch") {
      // The SHA-1 stays right, so the wrong SHA-256 alone has to be enough for a refusal.
      ServeManifest(version_manifest,
                    Manifest("1.128", digests_.sha1, std::string(64, 'a'), package_.size()));
    } else if (what == "upper-case digests") {
      ServeManifest(version_manifest, Manifest("1.128", Upper(digests_.sha1),
                                               Upper(digests_.sha256), package_.size()));
    } else if (what == "package longer than its size") {
      // Announcing one byte less than the server sends makes the download itself fail, before any
      // digest matters.
      ServeManifest(version_manifest,
                    Manifest("1.128", digests_.sha1, digests_.sha256, package_.size() - 1));
    } else if (what == "no retry after the fallback") {
      ServeManifest("/Zarn/upgrade.xml", NewerManifest());
    } else if (what != "both manifests missing") {
      ServeManifest(version_manifest, NewerManifest());
    }
    // These replacements have to come after ServeManifest, which would otherwise put the good
    // signature back.
    if (what == "manifest signature changed") {
      std::string signature = install_.key().Sign(NewerManifest());
      signature[0] ^= 0x01;
      server_.Serve(version_manifest + ".sig", Answer(signature));
    } else if (what == "manifest signature missing") {
      server_.Serve(version_manifest + ".sig", Answer("", 404));
    } else if (what == "manifest signed by another key") {
      server_.Serve(version_manifest + ".sig",
                    Answer(update_test::SigningKey().Sign(NewerManifest())));
    }
    // The two cases that allow no retry get 500 and then 200: a wrongly made second request would
    // succeed and show in both the states and the request count.
    ServePackage(what.starts_with("package 500") || what == "a partial package was handed over" ||
                         what == "no retry after the fallback"
                     ? 500
                     : 200,
                 what == "package 500 twice" ? 500 : 200);
    // ServePackage has just served the good signature again, so the altered one must follow it.
    if (what == "package signature changed") {
      std::string signature = package_signature_;
      signature[5] ^= 0x01;
      server_.Serve("/packages/complete.mar.sig", Answer(signature));
    }
    if (what == "a partial package was handed over") {
      // An empty file is enough, as its name alone carries the two versions. It has to survive the
      // check, so it is expected in the folder afterwards.
      std::ofstream(install_.update_folder() / "status.partial_1.127_1.128");
    }
    if (what == "no updater shipped") {
      // Moved away rather than deleted, so that it can be put back at the end of the case.
      fs::rename(install_.program_folder() / "zarn-update", temp_ / "zarn-update");
    }

    AutoUpdate update = MakeUpdate();
    StateRecorder recorder;
    EXPECT_EQ(RunCheck(update, recorder), c.states);
    EXPECT_EQ(package_requests_, c.package_requests);
    // Ending in 5 is not enough: after a mismatch the last state is 5 as well, yet no update is
    // announced and no file may remain.
    const bool downloaded = c.states.back() == 5 && c.package_requests > 0 &&
                            what != "digest mismatch" && what != "package signature changed";
    EXPECT_EQ(recorder.ready.size(), downloaded ? 1u : 0u);
    std::vector<std::string> expected;
    if (downloaded) {
      expected = {"complete_1.128.mar", "complete_1.128.mar.sig"};
    }
    if (what == "a partial package was handed over") {
      expected = {"status.partial_1.127_1.128"};
    }
    EXPECT_EQ(FolderEntries(), expected);
    if (what == "no updater shipped") {
      fs::rename(temp_ / "zarn-update", install_.program_folder() / "zarn-update");
    }
  }
}

// Without a key, over plain http, or for a program folder a package manager owns, nothing is
// asked of the server.
TEST_F(UpdateCheck, AsksNothingWhenItMayNotUpdate) {
  // A valid newer update is on offer, so silence can only come from the check declining to ask.
  ServeManifest("/Zarn/1.127/upgrade.xml", NewerManifest());
  std::vector<std::string> lines;
  std::mutex lines_lock;
  // The sink writes to these locals under a lock, and the lock is taken again below when the lines
  // are read.
  net::Log::SetSink([&](net::LogSeverity, std::string_view line) {
    const std::lock_guard guard(lines_lock);
    lines.emplace_back(line);
  });
  struct Case {
    const char* what;
    std::string server;
    std::string key;
    bool locked;
    const char* logged;
  };
  // An empty server or key means the fixture's own, so "-" marks the case that really runs without
  // a key.
  const Case cases[] = {
      {"no key", "", "-", false, "[update] no update key"},
      {"http", "http://127.0.0.1:1/", "", false, "[update] the update server is not an https"},
      {"read-only program folder", "", "", true,
       "[update] the program folder is not writable: its package manager updates it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.locked) {
      fs::permissions(install_.program_folder(), fs::perms(0555));
    }
    // Built directly because MakeUpdate would replace the empty key with the install's key.
    AutoUpdate update(
        "Zarn", "1.127", install_.base_folder(),
        {install_.program_folder(), "zarn", c.key == "-" ? "" : install_.key().public_base64(),
         c.server.empty() ? server_.Url("/") : c.server});
    StateRecorder recorder;
    // Not even the first state is signalled when the check declines to start.
    EXPECT_EQ(RunCheck(update, recorder), std::vector<int>{});
    EXPECT_EQ(server_.requests().size(), 0u);
    // Write permission comes back at once, for the next case and for the removal of the folder.
    fs::permissions(install_.program_folder(), fs::perms(0755));
    const std::lock_guard guard(lines_lock);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(c.logged) != std::string::npos;
    }));
  }
  // The sink refers to locals of this test and must be gone before they are.
  net::Log::SetSink({});
}

}  // namespace
}  // namespace update
