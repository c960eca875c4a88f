#pragma once

namespace oldsql {

// The name of an SQLite file layer that stores every byte scrambled with the shared scramble
// table (db/scramble_table.h): the byte at file position p is combined with entry (p mod 255),
// p counted in its low 32 bits. Databases opened with it, and their journals, are the
// scrambled files that Zarn recognises and converts at log-in. Registered (not as the default)
// on the first call; any thread may call it.
[[nodiscard]] const char* ScrambleVfsName();

}  // namespace oldsql
