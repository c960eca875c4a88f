#pragma once

#include "feed/template_modifiers.h"

namespace jwtalk {

// The escapers as start-up registers them, once for the test program; every test that expands
// feed templates goes through here, as the engine takes each name only once.
const TextEscapers& TestEscapers();

}  // namespace jwtalk
