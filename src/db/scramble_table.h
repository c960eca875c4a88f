#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace db {

// The older scrambled database files (written by histport's file layer, recognised and
// converted by the account database) combine every byte by exclusive or with one entry of a
// fixed 255-entry table: the byte at file position p with entry (p mod 255). Histport and the
// account database must use this one table; it lives only in scramble_table.cpp.
inline constexpr std::size_t kScrambleTableSize = 255;

// Entry (file_position mod 255) of the table. Histport passes the low 32 bits of its file
// position, as its file layer counts them.
[[nodiscard]] std::uint8_t ScrambleTableByte(std::uint64_t file_position);

// Combines `bytes`, which sit at `file_position` in the file, with the table in place. Exclusive
// or is its own inverse, so this one function scrambles plain bytes and descrambles scrambled
// ones; the position carries the table on across chunk borders.
void XorWithScrambleTable(std::span<std::byte> bytes, std::uint64_t file_position);

// Whether the file at `path` is a scrambled SQLite file: its first 16 bytes, combined with the
// table, read "SQLite format 3" (the 16th byte is not looked at). False for a file that cannot
// be read or is shorter.
[[nodiscard]] bool HoldsScrambledDatabase(const std::string& path);

}  // namespace db
