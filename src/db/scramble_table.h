#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace db
