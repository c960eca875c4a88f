/*
 * Numbers are written high byte first, each width built from the next smaller one, and are read
 * back the same way. Reads copy from start_ and then call Consume, which moves start_ forward and
 * now and then drops the bytes already read from the front of bytes_.
 */
#include "net/byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace net {

void ByteBuffer::WriteUInt8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }

void ByteBuffer::WriteUInt16(uint16_t value) {
  WriteUInt8(static_cast<uint8_t>(value >> 8));
  WriteUInt8(static_cast<uint8_t>(value));
}

void ByteBuffer::WriteUInt32(uint32_t value) {
  WriteUInt16(static_cast<uint16_t>(value >> 16));
  WriteUInt16(static_cast<uint16_t>(value));
}

bool ByteBuffer::ReadBytes(char* out, std::size_t len) {
  if (Length() < len) {
    return false;
  }
  std::memcpy(out, Data(), len);
  Consume(len);
  return true;
}

bool ByteBuffer::ReadString(std::string* out, std::size_t len) {
  if (Length() < len) {
    return false;
  }
  out->assign(Data(), len);
  Consume(len);
  return true;
}

bool ByteBuffer::ReadUInt8(uint8_t* value) {
  if (Length() < 1) {
    return false;
  }
  *value = static_cast<uint8_t>(*Data());
  Consume(1);
  return true;
}

bool ByteBuffer::ReadUInt16(uint16_t* value) {
  uint8_t hi = 0;
  uint8_t lo = 0;
  // The full length is checked first: with one byte left, reading hi alone would consume it and
  // then fail.
  if (Length() < 2 || !ReadUInt8(&hi) || !ReadUInt8(&lo)) {
    return false;
  }
  *value = static_cast<uint16_t>((hi << 8) | lo);
  return true;
}

bool ByteBuffer::ReadUInt32(uint32_t* value) {
  uint16_t hi = 0;
  uint16_t lo = 0;
  if (Length() < 4 || !ReadUInt16(&hi) || !ReadUInt16(&lo)) {
    return false;
  }
  *value = (static_cast<uint32_t>(hi) << 16) | lo;
  return true;
}

void ByteBuffer::Consume(std::size_t len) {
  // Clamped so that start_ cannot pass the end, which would make Length() wrap.
  start_ += std::min(len, Length());
  // Compact once the read part dominates, so that a buffer used as a queue stays small.
  if (start_ == bytes_.size()) {
    Clear();
  } else if (start_ > 4096 && start_ * 2 > bytes_.size()) {
    // Fewer unread bytes are moved than were read: with start_ at 5000 of 9000, 4000 move.
    // Pointers taken from Data() before this go stale.
    bytes_.erase(0, start_);
    start_ = 0;
  }
}

void ByteBuffer::Clear() {
  bytes_.clear();
  start_ = 0;
}

}  // namespace net
