#pragma once

#include <ctime>

namespace oldsql {

// Parses `text` by `format` into `time`, strptime-like, with the old converter's own rules:
// white space in the format skips any run of white space (also none); numbers are base-10
// with leading white space and a sign allowed and are not range-checked; %E and %O modifiers
// are ignored; "%%" and a trailing "%" match a "%". Only the fields the format names are set.
// Answers the position after the parsed text (text left over is no error), or null on a
// mismatch. Supports %Y %C %y %m %d %e %H %k %I %l %M %S %j %w %u %D %R %T %X %r %x %n %t,
// the English names %a %A %b %B %h and %p; %c, %Z, the week numbers and others fail.
[[nodiscard]] const char* StrPTime(const char* text, const char* format, std::tm* time);

}  // namespace oldsql
