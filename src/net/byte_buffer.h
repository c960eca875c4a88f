#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// A growable byte buffer read from the front and written at the back; multi-byte numbers are
// in network byte order. One thread at a time.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::string_view bytes) : bytes_(bytes) {}

  [[nodiscard]] const char* Data() const { return bytes_.data() + start_; }
  [[nodiscard]] std::size_t Length() const { return bytes_.size() - start_; }
  [[nodiscard]] std::string_view View() const { return {Data(), Length()}; }

  void WriteBytes(const char* data, std::size_t len) { bytes_.append(data, len); }
  void WriteString(std::string_view text) { bytes_.append(text); }
  void WriteUInt8(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteUInt32(uint32_t value);

  // Each Read answers false, taking nothing, when too few bytes are left.
  [[nodiscard]] bool ReadBytes(char* out, std::size_t len);
  [[nodiscard]] bool ReadString(std::string* out, std::size_t len);
  [[nodiscard]] bool ReadUInt8(uint8_t* value);
  [[nodiscard]] bool ReadUInt16(uint16_t* value);
  [[nodiscard]] bool ReadUInt32(uint32_t* value);

  // Drops `len` bytes (at most all) from the front.
  void Consume(std::size_t len);
  void Clear();

 private:
  std::string bytes_;
  std::size_t start_ = 0;  // bytes before start_ have been read
};

}  // namespace net
