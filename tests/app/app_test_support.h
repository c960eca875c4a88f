#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace jwtalk {

// The one application object of the app tests: a QApplication (offscreen unless the run says
// otherwise) with the command line of an automation start, "zarn -com 4711", and the process
// tables set up as the program's start-up sets them (the pictures and tables of story text).
void EnsureTestApplication();

// The test application with the looks start-up gives the windows: the skin system, installed
// once before the first window binds itself, and the built-in skin.
void UseStartUpSkin();

// The test application, with a fresh application configuration whose folder is `dir`, a
// private runtime folder `dir`/run for the claims, and data and cache folders inside `dir`.
void UseFreshFolders(const std::filesystem::path& dir);

// The bodies of the history of the account `self` (a bare jid) with `jid` of one message type,
// oldest first, as the account's database holds them.
[[nodiscard]] std::vector<std::string> HistoryBodies(const std::string& self,
                                                     const std::string& jid, int type);

}  // namespace jwtalk
