#pragma once

// The framework's built-in image object types, for the registry's start. Internal to src/ui.

#include "ui/rich_object.h"

#include <map>
#include <string>

namespace ui {

[[nodiscard]] std::map<std::string, RichObjectFactory> BuiltInRichObjectTypes();

}  // namespace ui
