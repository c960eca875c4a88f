/*
 * Picks a skin picture name for a presence show value and loads it; client_kind matters only for
 * 5, and unlisted values such as 2 return before the skin is asked.
 */
#include "appdata/presence_icons.h"

#include "skin/data_loader.h"

namespace appdata {

QImage GetPresenceIconName(int show, const std::string& client_kind) {
  const char* key = nullptr;
  switch (show) {
    case 0: key = "state_offline1"; break;
    case 1: key = "state_hide1"; break;
    case 3: key = "state_leave1"; break;
    case 4: key = "state_busy1"; break;
    case 5: key = client_kind == "webpage" ? "state_web" : "state_online1"; break;
    default: return QImage();
  }
  return jwbase::GetSkinImage(key).image;
}

}  // namespace appdata
