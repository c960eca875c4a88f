#pragma once

namespace jwtalk {

// Creates the template modifier objects and registers their eighteen names with the template
// engine, once per process; later calls do nothing. The objects live to the end of the process,
// since the engine keeps only pointers to them. UI thread, before any template is expanded.
bool RegisterTemplateModifiers();

}  // namespace jwtalk
