/*
 * Pins down how sigslot signals and receivers behave when connections change, even in the middle
 * of an emit. Recorder writes its calls to a shared log, and its action lets a slot disconnect,
 * connect, emit or destroy something while the signal is still calling its slots. The table test
 * compares the whole log after two emits; the others cover the destruction of either end, copies
 * and argument counts.
 */
#include "net/sigslot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A receiver that records its calls into a shared log and runs an optional action on each.
class Recorder : public sigslot::has_slots<> {
 public:
  Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void OnEvent(int value) {
    // Logging comes first because action may destroy this object; nothing here may use a member
    // once action has run.
    log_->push_back(name_ + ":" + std::to_string(value));
    if (action) {
      action(value);
    }
  }
  std::function<void(int)> action;

 private:
  std::string name_;
  // Not owned: the log must outlive the calls.
  std::vector<std::string>* log_;
};

// Three receivers on one signal, connected in the order a, b, c. Signal and receivers are held by
// pointer so that a case can destroy one early, and log comes first because the receivers take its
// address.
struct Scene {
  std::vector<std::string> log;
  std::unique_ptr<sigslot::signal1<int>> signal = std::make_unique<sigslot::signal1<int>>();
  std::unique_ptr<Recorder> a = std::make_unique<Recorder>("a", &log);
  std::unique_ptr<Recorder> b = std::make_unique<Recorder>("b", &log);
  std::unique_ptr<Recorder> c = std::make_unique<Recorder>("c", &log);
  Scene() {
    signal->connect(a.get(), &Recorder::OnEvent);
    signal->connect(b.get(), &Recorder::OnEvent);
    signal->connect(c.get(), &Recorder::OnEvent);
  }
};

struct SigslotCase {
  const char* name;
  std::function<void(Scene&)> arrange;  // runs before the emits
  std::vector<std::string> expected;    // the log after emit(1) and emit(2)
};

TEST(Sigslot, KeepsSlotsConsistentWhenTheyChangeConnectionsDuringAnEmit) {
  const std::vector<SigslotCase> cases = {
      {"plain emit calls in connection order",
       [](Scene&) {},
       {"a:1", "b:1", "c:1", "a:2", "b:2", "c:2"}},
      {"a slot disconnects itself",
       [](Scene& s) { s.b->action = [&s](int) { s.signal->disconnect(s.b.get()); }; },
       {"a:1", "b:1", "c:1", "a:2", "c:2"}},
      {"a slot disconnects a later slot before its turn",
       [](Scene& s) { s.a->action = [&s](int) { s.signal->disconnect(s.c.get()); }; },
       {"a:1", "b:1", "a:2", "b:2"}},
      {"a slot destroys a later receiver",
       [](Scene& s) { s.a->action = [&s](int) { s.c.reset(); }; },
       {"a:1", "b:1", "a:2", "b:2"}},
      {"a slot destroys itself",
       [](Scene& s) { s.b->action = [&s](int) { s.b.reset(); }; },
       {"a:1", "b:1", "c:1", "a:2", "c:2"}},
      {"a slot destroys the emitting signal: the rest of that emit is skipped",
       [](Scene& s) {
         // b and c lose their turn in emit(1), and the null check in the loop below skips emit(2),
         // so a:1 is the whole log.
         s.a->action = [&s](int value) {
           if (value == 1) {
             s.signal.reset();
           }
         };
       },
       {"a:1"}},
      {"a slot connected during an emit is called from the next emit on",
       [](Scene& s) {
         // The check for 1 adds just one further connection of a. It comes after c, so emit(2)
         // ends with a second a:2.
         s.a->action = [&s](int value) {
           if (value == 1) {
             s.signal->connect(s.a.get(), &Recorder::OnEvent);
           }
         };
       },
       {"a:1", "b:1", "c:1", "a:2", "b:2", "c:2", "a:2"}},
      {"a re-entrant emit runs fully inside the outer one",
       [](Scene& s) {
         // The check for 1 ends the recursion, as the call with 10 does not emit again. The inner
         // emit logs a:10, b:10 and c:10 before the outer one goes on to b and c.
         s.a->action = [&s](int value) {
           if (value == 1) {
             s.signal->emit(10);
           }
         };
       },
       {"a:1", "a:10", "b:10", "c:10", "b:1", "c:1", "a:2", "b:2", "c:2"}},
      {"disconnect_all inside a slot stops the remaining calls",
       [](Scene& s) { s.a->action = [&s](int) { s.signal->disconnect_all(); }; },
       {"a:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh Scene, since the actions leave connections and objects changed.
    Scene scene;
    c.arrange(scene);
    if (scene.signal) {
      scene.signal->emit(1);
    }
    if (scene.signal) {
      scene.signal->emit(2);
    }
    EXPECT_EQ(scene.log, c.expected);
  }
}

TEST(Sigslot, DisconnectsWhenEitherEndIsDestroyed) {
  std::vector<std::string> log;
  auto receiver = std::make_unique<Recorder>("r", &log);
  {
    sigslot::signal1<int> short_lived;
    short_lived.connect(receiver.get(), &Recorder::OnEvent);
  }
  // The receiver outlives the signal: destroying it later must not touch the dead signal.
  sigslot::signal1<int> signal;
  signal.connect(receiver.get(), &Recorder::OnEvent);
  // Destroying the receiver must take its connection out of the signal, so the emit below has
  // nothing to call.
  receiver.reset();
  EXPECT_TRUE(signal.is_empty());
  signal.emit(1);
  EXPECT_TRUE(log.empty());
}

TEST(Sigslot, CopiesStartWithoutConnections) {
  std::vector<std::string> log;
  Recorder receiver("r", &log);
  sigslot::signal1<int> signal;
  signal.connect(&receiver, &Recorder::OnEvent);
  sigslot::signal1<int> copy(signal);
  copy.emit(1);
  EXPECT_TRUE(log.empty());

  // The copy has the same name and log, so a copied connection would show up as a second r:2.
  Recorder receiver_copy(receiver);
  signal.emit(2);
  EXPECT_EQ(log, (std::vector<std::string>{"r:2"}));
}

class Pair : public sigslot::has_slots<> {
 public:
  void OnPair(const std::string& text, int number) { got = text + std::to_string(number); }
  void OnNothing() { ++count; }
  std::string got;
  int count = 0;
};

TEST(Sigslot, PassesEveryArgumentCount) {
  Pair pair;
  sigslot::signal0<> none;
  sigslot::signal2<const std::string&, int> two;
  none.connect(&pair, &Pair::OnNothing);
  two.connect(&pair, &Pair::OnPair);
  // These calls use operator(), which must reach the slots just as emit does in the other tests.
  none();
  two("x", 5);
  EXPECT_EQ(pair.count, 1);
  EXPECT_EQ(pair.got, "x5");
}

}  // namespace
