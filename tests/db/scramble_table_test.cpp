/*
 * Checks XOR scrambling with a repeating table, where the file position picks the table byte for
 * each data byte. Because it is a plain XOR, one function both scrambles and restores, provided
 * the position is the same both times.
 */
#include "db/scramble_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::byte> Bytes(const std::string& text) {
  std::vector<std::byte> out(text.size());
  std::memcpy(out.data(), text.data(), text.size());
  return out;
}

TEST(ScrambleTable, RepeatsEvery255BytesAndUndoesItself) {
  std::vector<std::byte> zeros(2 * db::kScrambleTableSize + 7);
  // Zeros XORed with the table leave the table itself, over two full periods and 7 bytes of a
  // third.
  db::XorWithScrambleTable(zeros, /*file_position=*/0);
  for (std::size_t i = 0; i < zeros.size(); ++i) {
    ASSERT_EQ(zeros[i], std::byte{db::ScrambleTableByte(i)}) << i;
    ASSERT_EQ(zeros[i], zeros[i % db::kScrambleTableSize]) << i;
  }
  std::vector<std::byte> text = Bytes("SQLite format 3 and some page bytes after it");
  const std::vector<std::byte> original = text;
  db::XorWithScrambleTable(text, 1000);
  EXPECT_NE(text, original);
  db::XorWithScrambleTable(text, 1000);
  EXPECT_EQ(text, original);
}

TEST(ScrambleTable, CarriesTheTableAcrossChunkBorders) {
  std::vector<std::byte> whole(5000);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    whole[i] = std::byte(static_cast<unsigned char>(i * 7));
  }
  std::vector<std::byte> chunked = whole;
  db::XorWithScrambleTable(whole, 0);
  std::size_t position = 0;
  for (const std::size_t size : {2048u, 2048u, 904u}) {
    // The position is the offset in the file, not in the chunk; the second chunk starts at table
    // byte 2048 % 255 = 8.
    db::XorWithScrambleTable(std::span(chunked).subspan(position, size), position);
    position += size;
  }
  EXPECT_EQ(chunked, whole);
  EXPECT_EQ(db::ScrambleTableByte(2048), db::ScrambleTableByte(8));
}

TEST(ScrambleTable, NeverLeavesThePlainMagicAsItIs) {
  // The explicit length keeps the closing NUL as the 16th byte. A byte would stay unchanged only
  // where the table holds zero.
  std::vector<std::byte> magic = Bytes(std::string("SQLite format 3\0", 16));
  const std::vector<std::byte> plain = magic;
  db::XorWithScrambleTable(magic, 0);
  for (std::size_t i = 0; i < magic.size(); ++i) {
    EXPECT_NE(magic[i], plain[i]) << i;
  }
}

}  // namespace
