#pragma once

#include <QImage>

#include <string>

namespace appdata {

// The picture of a contact's presence show value (0 none, 1 offline, 3 away, 4 do not
// disturb, 5 online; "webpage" as the client kind picks the web picture) from the skin in
// force; the empty image for every other value or a skin without the picture. UI thread.
[[nodiscard]] QImage GetPresenceIconName(int show, const std::string& client_kind);

}  // namespace appdata
