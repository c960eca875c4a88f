#pragma once

#include <filesystem>

namespace platform {

// Full path of the running program file (/proc/self/exe); empty when the system cannot say.
[[nodiscard]] std::filesystem::path ProgramFilePath();

}  // namespace platform
