#pragma once

#include "ctrls/button.h"

#include <string>

namespace jwtalk {

// A button of the main panel that turns red while the service counts something new for it
// (unseen notifications, friend requests, messages): a count that differs from the one its
// look stands for binds the red key when it is not 0 and the normal key when it is; a click
// that looks at the service shows the normal key again and keeps the count. UI thread.
class CountButton : public ctrls::Button {
 public:
  CountButton(std::string normal_key, std::string red_key);

  void OnCount(int count);
  void ShowSeen();

 private:
  std::string normal_key_;
  std::string red_key_;
  int shown_count_ = 0;  // the count the look stands for
};

}  // namespace jwtalk
