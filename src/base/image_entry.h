#pragma once

#include "net/sigslot.h"

#include <QImage>

#include <string>

namespace jwbase {

// The value of the image caches: a picture that arrives later, the text delivered with it,
// and the signals its holders follow. GUI thread only.
struct ImageEntry {
  sigslot::signal0<> WhenChanged;      // after image was set
  sigslot::signal0<> WhenFailed;       // loading the image failed
  sigslot::signal0<> WhenTextChanged;  // after text was set
  QImage image;                        // empty until loaded
  std::string text;
};

}  // namespace jwbase
