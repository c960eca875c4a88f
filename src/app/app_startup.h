#pragma once

#include "app/statistics_start.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jwtalk {

class AppClient;
class PendingUpdate;

// The pieces of the application that start-up builds on and that live above it or outside it.
struct AppMainParts {
  // Creates the Client (step 26).
  std::function<std::unique_ptr<AppClient>()> make_client;
  // The automatic update for (product, version, data folder); none: no pending update.
  std::function<std::unique_ptr<PendingUpdate>(
      const std::string& product, const std::string& version, const std::string& folder)>
      make_update;
  // The folder of the shipped story templates copied into the data folder when missing; empty:
  // "data/story" beside the program file.
  std::string shipped_story_folder;
  // The folder of the shipped feed templates ("template*.txt") copied into the data folder;
  // empty: "data" beside the program file.
  std::string shipped_template_folder;
  // The addresses reported as "ip"; empty: those of the machine's host name.
  HostAddressLookup host_addresses;
  // The command line without the program name; none: the application object's arguments.
  std::optional<std::vector<std::string>> arguments;
};

// What the program sets up before its main body, once per process (later calls do nothing):
// the skin's standard font, colours and colouriser reactions, and the image lists and object
// types that rich text names. UI thread.
void SetUpProcessTables();

// The program's main body: the skin's start-up settings and the image lists (once per process),
// start-up in its fixed order, the Client, the event loop of the QApplication that must exist
// already (its arguments are the command line), then shutdown in its fixed order. Returns at
// once, with nothing torn down, when a pending update is applied. Once per process, on the UI
// thread.
void AppMain(const AppMainParts& parts);

}  // namespace jwtalk
