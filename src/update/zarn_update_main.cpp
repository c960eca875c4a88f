// The updater: replaces the program folder with a downloaded package once the program that
// handed it over has ended, then starts the program again.
//   zarn-update <update folder> <pid> <program folder> <program file> off
// The public key that signs packages comes in ZARN_UPDATE_PUBLIC_KEY.

#include "update/updater.h"
#include "update/updater_launch.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  update::UpdaterArguments arguments;
  if (!update::ParseUpdaterArguments(argc, argv, arguments)) {
    std::fprintf(stderr,
                 "usage: zarn-update <update folder> <pid> <program folder> <program> off\n");
    return 2;
  }
  const char* key = std::getenv(update::kUpdaterKeyVariable);
  return update::RunUpdater(arguments, key != nullptr ? key : "");
}
