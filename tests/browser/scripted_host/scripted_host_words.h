#pragma once

#include <cstdint>

namespace testing_support {

// The scripted browser host relays what it receives to the channel named in this variable.
inline constexpr char kScriptedHostRelayVariable[] = "ZARN_SCRIPTED_HOST_RELAY";
// Set, the scripted host never says hello: a host that is still starting, or stuck starting.
inline constexpr char kScriptedHostSilentVariable[] = "ZARN_SCRIPTED_HOST_SILENT";
// A COPYDATA with this code carries the test's word to the scripted host ("post M W L",
// "copy CODE EXTRA TEXT", "raw CODE", "stall", "exit").
inline constexpr uint32_t kScriptedHostCommand = 0x7F00;

}  // namespace testing_support
