#pragma once

#include <string>

namespace platform {

// Received files reach the desktop only as file: URLs, never through a shell, so no name a
// peer chose can become a command. UI thread.

// Opens the file with the desktop's program for its type. False when nothing could open it.
bool OpenLocalFile(const std::string& path);

// Opens the folder in the desktop's file manager. False when nothing could open it.
bool OpenLocalFolder(const std::string& path);

// Shows the file selected in its folder: the file manager's ShowItems on the session bus; when
// no bus or no file manager answers there, the folder is opened instead.
void ShowFileInFolder(const std::string& path);

}  // namespace platform
