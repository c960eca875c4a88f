#pragma once

#include "skin/palette/server_skin.h"
#include "skin/palette/skin_entry.h"

#include <string>

namespace skin {

class VeinDatabase;

// A version text as a number ("1.000" is 1); a text that is no number counts as 0.
[[nodiscard]] double SkinVersionNumber(const std::string& version);

// Whether a stored stock skin and a server skin agree in name, position and colour (a colour
// text that does not parse counts as no colour).
[[nodiscard]] bool IsSameServerSkin(const SkinRecord& stored, const ServerSkin& server);

// Brings the stock-skin database up to a newer server set in one transaction: changed skins
// are updated (name, colour, position), new ones not marked removed are inserted; stored skins
// the server removed or no longer lists stay. False when the stored version is not older or the
// database could not be written (then nothing is). The version is not stored here. Any thread.
bool SyncServerSkins(VeinDatabase& veins, const ServerSkinSet& set);

}  // namespace skin
