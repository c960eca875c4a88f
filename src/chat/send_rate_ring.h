#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace jwtalk {

// The limit on outgoing messages: at most five within any three seconds. Holds the ticks
// (32-bit milliseconds, wrapping) of the last five sends; ticks are compared by their signed
// difference, so the wrap at 2^32 changes nothing. No allocation per send.
class SendRateRing {
 public:
  using Clock = std::function<uint32_t()>;

  // `clock` is the tick source (jwbase::TickCount when empty); tests pass a fake one. Every
  // entry starts three seconds in the past.
  explicit SendRateRing(Clock clock = {});

  // True when a send now keeps within the limit.
  [[nodiscard]] bool MaySend() const;
  // Records a send now.
  void Record();

 private:
  static constexpr int kEntries = 5;
  static constexpr uint32_t kWindowMs = 3000;

  [[nodiscard]] uint32_t Now() const;

  Clock clock_;
  int index_ = 0;  // the oldest entry
  std::array<uint32_t, kEntries> ticks_{};
};

}  // namespace jwtalk
