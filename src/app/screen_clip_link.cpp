#include "app/screen_clip_link.h"

#include "chat/clip_screen.h"

namespace jwtalk {
namespace {

class ScreenClip final : public ScreenClipPort {
 public:
  explicit ScreenClip(std::function<void()> closed) : closed_(std::move(closed)) {
    // The tool's own close (its window goes) first, then the Client hears of it.
    clip_.WhenClose = [this, own = std::move(clip_.WhenClose)] {
      if (own) {
        own();
      }
      closed_();
    };
  }

  void Open() override {
    if (!clip_.Start()) {
      closed_();  // no screen to read here: the Client lets the tool go at once
    }
  }
  [[nodiscard]] QImage Image() const override { return clip_.GetImage(); }

 private:
  std::function<void()> closed_;
  ClipScreen clip_;
};

}  // namespace

std::unique_ptr<ScreenClipPort> MakeScreenClip(Client& /*client*/, std::function<void()> closed) {
  return std::make_unique<ScreenClip>(std::move(closed));
}

}  // namespace jwtalk
