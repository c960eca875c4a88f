// The real zarn program, started afresh against the local service with 4 and with 1,000
// friends, on an X server of its own with a window manager, signing on without a person (the
// token the log-in dialog would give comes in through ZARN_ACCESS_TOKEN_FOR_TESTING). Each run
// has a fresh profile (in which the user left the program on the friends tab) and reports,
// from the program's trace marks and /proc:
//   window_s      start -> first window on screen
//   roster_s      start -> roster received
//   painted_ms    roster received -> friend list painted with every friend
//   presence_ms   roster received -> the last presence of the sign-on burst (before +10 s)
//   rss_MiB, cpu_s, threads            at roster +20 s
//   rest_cpu_s, ui_wakeups_per_s       from roster +10 s to +20 s (nothing arrives)
// Five runs per size; the medians are the figures. Targets: the 1,000 friends add at most
// 20 MiB over 4, rest_cpu_s <= 0.02, painted_ms <= 300, threads <= 12, rss_MiB <= 100 with
// 1,000 friends.
//   ./x bench startup
// A heap profile of one sign-on with 1,000 friends (the figures are then the profiler's):
//   ZARN_STARTUP_WRAPPER="heaptrack -o /tmp/zarn" build/bench/bench/startup_bench
//     --benchmark_filter=friends_1000 --benchmark_repetitions=1
// In a sanitized build, bench/app/sanitized_heap_probe.sh gives the live heap instead.
#include "support/child_process.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb_server.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::LocalService;
using testing_support::TempDir;

constexpr auto kRosterDeadline = std::chrono::seconds(120);
constexpr auto kRestFrom = std::chrono::seconds(10);
constexpr auto kRestTo = std::chrono::seconds(20);

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's trace marks: (ns, event, value), in order.
struct Mark {
  int64_t ns = 0;
  std::string event;
  int64_t value = 0;
};

std::vector<Mark> ReadMarks(const fs::path& path) {
  std::vector<Mark> marks;
  std::istringstream lines(ReadText(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Mark mark;
    if (fields >> mark.ns >> mark.event >> mark.value) {
      marks.push_back(std::move(mark));
    }
  }
  return marks;
}

// A number after `key` in /proc/<pid>/status ("VmRSS:", "Threads:"); -1 when missing.
int64_t StatusField(pid_t pid, const std::string& key, pid_t task = 0) {
  const std::string path =
      task == 0 ? "/proc/" + std::to_string(pid) + "/status"
                : "/proc/" + std::to_string(pid) + "/task/" + std::to_string(task) + "/status";
  std::istringstream lines(ReadText(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key, 0) == 0) {
      return std::stoll(line.substr(key.size()));
    }
  }
  return -1;
}

// CPU time of the whole process so far (every thread, ended ones too), in seconds.
double ProcessCpuSeconds(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) {
    return -1;
  }
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoll(field);
    if (index == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of the threads alive now, in nanoseconds: finer than the process's clock ticks.
int64_t LiveThreadsCpuNs(pid_t pid) {
  int64_t total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(tasks, error)) {
    std::istringstream fields(ReadText(entry.path() / "schedstat"));
    int64_t ns = 0;
    if (fields >> ns) {
      total += ns;
    }
  }
  return total;
}

// The names of the threads, one line each, for the log of a run.
std::string ThreadNames(pid_t pid) {
  std::map<std::string, int> names;
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name = ReadText(entry.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    ++names[name];
  }
  std::string text;
  for (const auto& [name, count] : names) {
    text += " " + name + (count > 1 ? " x" + std::to_string(count) : "");
  }
  return text;
}

// An access token of the demo account, as the log-in dialog hands one over.
std::string DemoToken(const LocalService& service) {
  const std::string command =
      "curl -s --cacert '" + service.ca_cert().string() +
      "' -d 'client_id=" + service.Setting("rest_api_key") +
      "&client_secret=" + service.Setting("rest_secret") +
      "&grant_type=password&username=" + std::to_string(LocalService::kDemoUid) +
      "&password=" + LocalService::kDemoPassword + "' '" + service.web_url() + "oauth/token'";
  std::string reply;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> chunk{};
    for (size_t n; (n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
      reply.append(chunk.data(), n);
    }
    pclose(pipe);
  }
  const std::string key = "\"access_token\":";
  auto at = reply.find(key);
  if (at == std::string::npos) {
    return {};
  }
  at = reply.find('"', at + key.size());
  const auto end = reply.find('"', at + 1);
  return at == std::string::npos || end == std::string::npos ? std::string()
                                                             : reply.substr(at + 1, end - at - 1);
}

// The X server with its window manager, and one local service per size, for the whole program.
class Desktop {
 public:
  static Desktop& Get() {
    static Desktop desktop;
    return desktop;
  }
  const testing_support::XvfbServer* xvfb() const { return xvfb_.get(); }
  LocalService* Service(int friends) {
    auto& service = services_[friends];
    if (!service) {
      service = std::make_unique<LocalService>(dir_ / ("service-" + std::to_string(friends)),
                                               LocalService::Options{.friends = friends});
      if (!service->Start(std::chrono::minutes(5))) {
        std::cerr << "the local service with " << friends << " friends did not start\n";
        service.reset();
      }
    }
    return service.get();
  }

 private:
  Desktop() {
    xvfb_ = testing_support::XvfbServer::Start(dir_.path());
    if (xvfb_) {
      auto env = xvfb_->Environment();
      window_manager_ = std::make_unique<ChildProcess>(ChildProcess::Options{
          .argv = {"openbox"}, .extra_env = env, .log_file = dir_ / "openbox.log"});
    }
  }

  TempDir dir_;
  std::unique_ptr<testing_support::XvfbServer> xvfb_;
  std::unique_ptr<ChildProcess> window_manager_;
  std::map<int, std::unique_ptr<LocalService>> services_;
};

struct RunFigures {
  double window_s = -1;
  double roster_s = -1;
  double painted_ms = -1;
  double presence_ms = -1;
  double rss_mib = -1;
  double cpu_s = -1;
  double threads = -1;
  double rest_cpu_s = -1;
  double ui_wakeups_per_s = -1;
};

std::optional<RunFigures> RunOnce(LocalService& service, const testing_support::XvfbServer& xvfb,
                                  int friends_wanted, std::string& error) {
  TempDir profile;
  for (const char* folder : {"data", "config", "cache", "state", "home", "run"}) {
    fs::create_directories(profile / folder);
  }
  fs::permissions(profile / "run", fs::perms::owner_all);
  const fs::path zarn_data = profile / "data" / "Zarn";
  fs::create_directories(zarn_data);
  fs::copy_file(service.settings_file(), zarn_data / "mainsys.conf");
  // The user left the program on the friends tab with the service's groups open: the
  // friends are on screen.
  std::ofstream user_config(zarn_data / ("kerv" + std::string(LocalService::kDemoNode) + ".conf"));
  user_config << "user-" << LocalService::kDemoNode << "\n{\n    main-tab-index 1\n";
  for (const char* group : {"Friends", "Colleagues", "Family", "同学"}) {
    user_config << "    main-buddytree-opened-groups-" << group << " 1\n";
  }
  user_config << "}\n";
  user_config.close();
  const std::string token = DemoToken(service);
  if (token.empty()) {
    error = "the service gave no token";
    return std::nullopt;
  }
  const fs::path trace = profile / "trace";
  auto env = xvfb.Environment();
  env.insert({{"XDG_DATA_HOME", (profile / "data").string()},
              {"XDG_CONFIG_HOME", (profile / "config").string()},
              {"XDG_CACHE_HOME", (profile / "cache").string()},
              {"XDG_STATE_HOME", (profile / "state").string()},
              {"HOME", (profile / "home").string()},
              // The account's lock and the channel to other instances: a zarn of someone else
              // on this machine signed on as the demo user would refuse this run's sign-on.
              {"XDG_RUNTIME_DIR", (profile / "run").string()},
              // No desktop keyring: the process's own session bus is not this run's.
              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (profile / "no-bus").string()},
              {"ZARN_EVENT_TRACE_FOR_TESTING", trace.string()},
              {"ZARN_ACCESS_TOKEN_FOR_TESTING", token}});
  std::vector<std::string> argv;
  if (const char* wrapper = std::getenv("ZARN_STARTUP_WRAPPER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) {
      argv.push_back(word);
    }
  }
  argv.push_back(std::string(ZARN_BUILD_DIR) + "/bin/zarn");
  const int64_t start = NowNs();
  ChildProcess zarn({.argv = argv, .extra_env = env, .log_file = profile / "zarn.out"});
  const pid_t pid = zarn.pid();

  std::optional<int64_t> roster;
  std::vector<Mark> marks;
  testing_support::WaitUntil(
      [&] {
        marks = ReadMarks(trace);
        for (const Mark& mark : marks) {
          if (mark.event == "roster") {
            roster = mark.ns;
          }
        }
        return roster.has_value() || !zarn.Running();
      },
      kRosterDeadline);
  if (!roster) {
    error = zarn.Running() ? "no roster within the deadline" : "zarn ended before the roster";
    return std::nullopt;
  }
  auto sleep_until = [&](std::chrono::seconds after_roster) {
    const int64_t until = *roster + std::chrono::nanoseconds(after_roster).count();
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<int64_t>(0, until - NowNs())));
  };
  sleep_until(kRestFrom);
  const int64_t rest_cpu_from = LiveThreadsCpuNs(pid);
  const int64_t wakeups_from = StatusField(pid, "voluntary_ctxt_switches:", pid) +
                               StatusField(pid, "nonvoluntary_ctxt_switches:", pid);
  sleep_until(kRestTo);
  RunFigures figures;
  figures.rest_cpu_s = static_cast<double>(LiveThreadsCpuNs(pid) - rest_cpu_from) / 1e9;
  const int64_t wakeups_to = StatusField(pid, "voluntary_ctxt_switches:", pid) +
                             StatusField(pid, "nonvoluntary_ctxt_switches:", pid);
  figures.ui_wakeups_per_s = static_cast<double>(wakeups_to - wakeups_from) /
                             std::chrono::duration<double>(kRestTo - kRestFrom).count();
  figures.rss_mib = static_cast<double>(StatusField(pid, "VmRSS:")) / 1024.0;
  figures.threads = static_cast<double>(StatusField(pid, "Threads:"));
  figures.cpu_s = ProcessCpuSeconds(pid);
  const std::string threads = ThreadNames(pid);
  zarn.Stop();

  marks = ReadMarks(trace);
  int64_t friends = 0;
  for (const Mark& mark : marks) {
    const double since_start = static_cast<double>(mark.ns - start);
    const double since_roster_ms = static_cast<double>(mark.ns - *roster) / 1e6;
    if (mark.event == "window-mapped" && figures.window_s < 0) {
      figures.window_s = since_start / 1e9;
    } else if (mark.event == "roster" && mark.ns == *roster) {
      figures.roster_s = since_start / 1e9;
      friends = mark.value;
    } else if (mark.event == "friend-list-painted" && mark.ns >= *roster && mark.value >= friends &&
               figures.painted_ms < 0) {
      figures.painted_ms = since_roster_ms;
    } else if (mark.event == "presence" && mark.ns >= *roster &&
               mark.ns - *roster < std::chrono::nanoseconds(kRestFrom).count()) {
      figures.presence_ms = since_roster_ms;
    }
  }
  std::cerr << "  run: threads:" << threads << "\n";
  if (friends < friends_wanted) {
    error = "the roster held " + std::to_string(friends) + " of " + std::to_string(friends_wanted) +
            " friends";
    return std::nullopt;
  }
  return figures;
}

void BM_Startup(benchmark::State& state, int friends) {
  Desktop& desktop = Desktop::Get();
  LocalService* service = desktop.Service(friends);
  if (desktop.xvfb() == nullptr || service == nullptr) {
    state.SkipWithError("the X server or the local service did not start");
    return;
  }
  for (auto _ : state) {
    std::string error;
    const std::optional<RunFigures> figures = RunOnce(*service, *desktop.xvfb(), friends, error);
    if (!figures) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.counters["window_s"] = figures->window_s;
    state.counters["roster_s"] = figures->roster_s;
    state.counters["painted_ms"] = figures->painted_ms;
    state.counters["presence_ms"] = figures->presence_ms;
    state.counters["rss_MiB"] = figures->rss_mib;
    state.counters["cpu_s"] = figures->cpu_s;
    state.counters["threads"] = figures->threads;
    state.counters["rest_cpu_s"] = figures->rest_cpu_s;
    state.counters["ui_wakeups_per_s"] = figures->ui_wakeups_per_s;
  }
}

BENCHMARK_CAPTURE(BM_Startup, friends_4, 4)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Startup, friends_1000, 1000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
