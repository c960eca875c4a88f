#pragma once

namespace appdata {

// The client's fixed text and highlight colours (#333333, #3C5998), the same under every skin
// and colourisation. Needs a QApplication; UI thread.
void ApplyTextColors();
// Makes the skin's colour step end with ApplyTextColors. Once, at start-up.
void InstallTextColors();

}  // namespace appdata
