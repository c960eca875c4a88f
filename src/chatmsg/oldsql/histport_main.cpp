// histport FOLDER: converts the chat history that an older client kept below FOLDER/UserInfo
// into Zarn's history stores. The result is the exit code (see histport.h).
#include "chatmsg/oldsql/histport.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs(oldsql::kUsage, stderr);
    return oldsql::kNoDataFolder;
  }
  return oldsql::ConverterMain(argc == 2 ? argv[1] : "");
}
