/*
 * Reads GIF files block by block through its own ifstream base. Open checks the header, keeps the
 * global colour table and walks the blocks once to count the images, then seeks back to the first
 * block. From there the file position is the cursor: each GetFrame goes on where the last one
 * stopped, holds a graphic control in pending_ until its image comes, and has DecodeImage unpack
 * the LZW data through a CodeReader on the same stream. Short reads show up in the stream's fail
 * flag.
 */
#include "base/gif_decoder.h"

#include <cstring>

namespace jwbase {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
// Larger frames are refused: a 13-byte header could otherwise ask for a 4 GiB pixel buffer.
constexpr size_t kMaxFramePixels = size_t{1} << 26;

constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kTrailer = 0x3B;
constexpr int kPlainTextLabel = 0x01;
constexpr int kGraphicControlLabel = 0xF9;
constexpr int kCommentLabel = 0xFE;
constexpr int kApplicationLabel = 0xFF;

bool IsSkippedExtension(int label) {
  return label == kPlainTextLabel || label == kCommentLabel || label == kApplicationLabel;
}

// The low three bits n stand for 2^(n+1) entries: 0 gives 2 and 7 gives 256, so a table never
// exceeds the 768 bytes of global_color_store_.
int TableEntries(int packed) { return 2 << (packed & 0x07); }

// Codes of the current width, least-significant bit first, from one image's data sub-blocks.
class CodeReader {
 public:
  enum class Result { kCode, kEnd, kError };

  explicit CodeReader(std::istream& in) : in_(in) {}

  // Bytes enter bits_ above the bits still waiting and codes leave at the bottom, so a code may
  // span bytes and sub-blocks. With width 3, byte 0x8C (10001100) gives 4, then 1, and the
  // remaining bits 10 wait for the next byte. At width 12 at most 19 bits are held, which fits
  // bits_.
  Result Next(int code_size, int& code) {
    while (bit_count_ < code_size) {
      if (pos_ < size_) {
        bits_ |= static_cast<uint32_t>(block_[pos_++]) << bit_count_;
        bit_count_ += 8;
      } else if (terminated_) {
        return Result::kEnd;  // fewer bits left than a code needs
      } else if (!ReadBlock()) {
        return Result::kError;
      }
    }
    code = static_cast<int>(bits_ & ((1u << code_size) - 1));
    bits_ >>= code_size;
    bit_count_ -= code_size;
    return Result::kCode;
  }

  [[nodiscard]] bool terminated() const { return terminated_; }

 private:
  // A zero length is the terminator and counts as success; pos_ stays at size_, so Next then
  // answers kEnd. Other lengths are at most 255 and fit block_.
  bool ReadBlock() {
    const int size = in_.get();
    if (size == std::char_traits<char>::eof()) {
      return false;
    }
    if (size == 0) {
      terminated_ = true;
      return true;
    }
    in_.read(reinterpret_cast<char*>(block_), size);
    if (in_.gcount() != size) {
      return false;
    }
    size_ = size;
    pos_ = 0;
    return true;
  }

  std::istream& in_;
  uint8_t block_[255] = {};
  int size_ = 0;
  int pos_ = 0;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
  bool terminated_ = false;
};

// The LZW string table as prefix chains: entry = string of `prefix` + `suffix`.
struct StringTable {
  uint16_t prefix[kMaxCodes];
  uint16_t length[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint8_t first[kMaxCodes];
};

// Writes the string of `code` at out[pos]; false when it does not fit before `total`.
bool Emit(const StringTable& table, int code, uint8_t* out, size_t& pos, size_t total) {
  const size_t length = table.length[code];
  // pos never passes total, so the subtraction cannot wrap.
  if (length > total - pos) {
    return false;
  }
  size_t at = pos + length - 1;
  // The chain leads from the last index of the string to its first, so the output is filled
  // backwards until an entry of length 1. The code must therefore have a nonzero length.
  for (int k = code;; k = table.prefix[k], --at) {
    out[at] = table.suffix[k];
    if (table.length[k] == 1) {
      break;
    }
  }
  pos += length;
  return true;
}

}  // namespace

GifDecoder::~GifDecoder() { Close(); }

// At the end of the file this answers 255 and leaves the fail flag set, so callers can read
// several fields and test fail() once.
uint8_t GifDecoder::ReadByte() { return static_cast<uint8_t>(get()); }

uint16_t GifDecoder::ReadWord() {
  // Read in its own statement because the operands of | have no fixed order. Low byte first: 0x2C,
  // 0x01 gives 300.
  const uint8_t low = ReadByte();
  return static_cast<uint16_t>(low | (ReadByte() << 8));
}

bool GifDecoder::Open(const std::string& path) {
  if (open_) {
    return false;
  }
  open(path, std::ios::in | std::ios::binary);
  if (!is_open()) {
    clear();
    return false;
  }
  char signature[3] = {};
  read(signature, 3);
  read(version_, 3);
  version_[3] = '\0';
  if (fail() || std::memcmp(signature, "GIF", 3) != 0 || std::memcmp(version_, "89a", 3) > 0) {
    Close();
    return false;
  }
  screen_width_ = ReadWord();
  screen_height_ = ReadWord();
  const uint8_t packed = ReadByte();
  background_color_index_ = ReadByte();
  pixel_aspect_ratio_ = ReadByte();
  global_color_table_flag_ = (packed & 0x80) != 0;
  color_resolution_ = ((packed >> 4) & 0x07) + 1;
  global_color_table_ = nullptr;
  global_color_table_size_ = 0;
  if (global_color_table_flag_) {
    global_sort_flag_ = (packed & 0x08) != 0;
    global_color_table_size_ = TableEntries(packed);
    read(reinterpret_cast<char*>(global_color_store_), global_color_table_size_ * 3);
    global_color_table_ = global_color_store_;
  }
  if (fail()) {
    Close();
    return false;
  }
  // Both CountFrames and the wrap-around in GetFrame seek back to this position.
  first_block_ = tellg();
  frame_count_ = CountFrames();
  if (frame_count_ == 0) {
    Close();
    return false;
  }
  open_ = true;
  return true;
}

// Also serves the failure paths of Open, where the stream is open but open_ is still false. The
// flags are cleared so that a later Open does not start with an old error.
void GifDecoder::Close() {
  FreeFrame();
  pending_ = {};
  if (is_open()) {
    close();
  }
  clear();
  open_ = false;
  frame_count_ = 0;
}

void GifDecoder::FreeFrame() { frame_ = GifFrame{}; }

void GifDecoder::SkipSubBlocks() {
  // Ends at the zero-length terminator or at the end of the file, where get answers a negative
  // value and sets the fail flag.
  for (int size = get(); size > 0; size = get()) {
    ignore(size);
  }
}

bool GifDecoder::ReadGraphicControl() {
  for (int size = get(); size > 0; size = get()) {
    if (size != 4) {
      ignore(size);
      continue;
    }
    // For example 0x09 means disposal method 2, no user input and a transparent index in use.
    const uint8_t packed = ReadByte();
    pending_.delay = ReadWord();
    pending_.transparent_index = ReadByte();
    pending_.disposal_method = (packed >> 2) & 0x07;
    pending_.user_input_flag = (packed >> 1) & 0x01;
    pending_.transparency_flag = packed & 0x01;
    pending_.present = true;
  }
  return !fail();
}

// Walks the blocks without decoding pixels. An unknown block or a cut image header makes the count
// 0, which Open refuses; image data cut short still counts.
int GifDecoder::CountFrames() {
  int count = 0;
  bool counting = true;
  while (counting && !fail()) {
    switch (get()) {
      case 0x00:
        break;
      case kExtensionIntroducer: {
        const int label = get();
        if (IsSkippedExtension(label) || label == kGraphicControlLabel) {
          SkipSubBlocks();
        } else {
          count = 0;
          counting = false;
        }
        break;
      }
      case kImageSeparator: {
        // Skips left, top, width and height, two bytes each.
        ignore(8);
        const uint8_t packed = ReadByte();
        if (packed & 0x80) {
          ignore(TableEntries(packed) * 3);
        }
        ReadByte();  // LZW minimum code size
        if (fail()) {
          count = 0;
          counting = false;
          break;
        }
        ++count;
        SkipSubBlocks();
        break;
      }
      case kTrailer:
        counting = false;
        break;
      default:  // including the end of the file: a file without trailer counts what it holds
        if (!fail()) {
          count = 0;
        }
        counting = false;
        break;
    }
  }
  // seekg does nothing while the fail flag is set, so the flags must be cleared first.
  clear();
  seekg(first_block_);
  return count;
}

GifFrame* GifDecoder::GetFrame(int /*index*/) {
  FreeFrame();
  if (!open_) {
    return nullptr;
  }
  bool rewound = false;  // a second trailer without an image between means the file changed
  for (;;) {
    const int introducer = get();
    if (introducer == 0x00) {
      continue;
    }
    if (introducer == kExtensionIntroducer) {
      const int label = get();
      if (label == kGraphicControlLabel) {
        ReadGraphicControl();
      } else if (IsSkippedExtension(label)) {
        SkipSubBlocks();
      } else {
        break;
      }
      if (fail()) {
        break;
      }
      continue;
    }
    if (introducer == kTrailer && !rewound) {
      rewound = true;
      clear();
      seekg(first_block_);
      continue;
    }
    if (introducer != kImageSeparator) {
      break;  // an unknown block, a second trailer or the end of the file
    }
    frame_.left = ReadWord();
    frame_.top = ReadWord();
    frame_.width = ReadWord();
    frame_.height = ReadWord();
    const uint8_t packed = ReadByte();
    frame_.local_color_table_flag = (packed >> 7) & 0x01;
    frame_.interlace_flag = (packed >> 6) & 0x01;
    frame_.sort_flag = (packed >> 5) & 0x01;
    frame_.local_color_table_size = TableEntries(packed);
    // Allocated and zeroed even when the image has no table of its own, so local_color_table_flag,
    // not the pointer or the size, tells whether the colours are real.
    frame_.local_color_table = std::make_unique<uint8_t[]>(frame_.local_color_table_size * 3);
    if (frame_.local_color_table_flag) {
      read(reinterpret_cast<char*>(frame_.local_color_table.get()),
           frame_.local_color_table_size * 3);
    }
    if (fail() || !DecodeImage()) {
      break;
    }
    frame_.graphic_control_present = pending_.present ? 1 : 0;
    frame_.disposal_method = pending_.disposal_method;
    frame_.user_input_flag = pending_.user_input_flag;
    frame_.transparency_flag = pending_.transparency_flag;
    frame_.delay = pending_.delay;
    frame_.transparent_index = pending_.transparent_index;
    // A graphic control applies to one image only; without this the next image would inherit its
    // delay and transparency.
    pending_ = {};
    return &frame_;
  }
  FreeFrame();
  return nullptr;
}

// Expands LZW codes into colour indices. Each code after the first one following a clear also adds
// a table entry: the previous string plus the first index of the current one. Expects the stream
// at the minimum code size byte.
bool GifDecoder::DecodeImage() {
  const size_t total = static_cast<size_t>(frame_.width) * frame_.height;
  const int min_code_size = get();
  // A minimum of 11 keeps the first code width within 12 bits. A frame of 8192 x 8192 is just
  // allowed.
  if (fail() || min_code_size > 11 || total > kMaxFramePixels) {
    return false;
  }
  frame_.pixels = std::make_unique<uint8_t[]>(total);
  uint8_t* const out = frame_.pixels.get();
  // Starts zeroed; a length of 0 marks a code that has no string yet.
  const auto table = std::make_unique<StringTable>();
  const int clear_code = 1 << min_code_size;
  const int end_code = clear_code + 1;
  for (int c = 0; c < clear_code; ++c) {
    table->length[c] = 1;
    table->suffix[c] = table->first[c] = static_cast<uint8_t>(c);
  }
  CodeReader reader(*this);
  int code_size = min_code_size + 1;
  int next = clear_code + 2;
  int previous = -1;  // -1: the next code is the first after a clear code
  size_t pos = 0;
  for (;;) {
    int code = 0;
    const CodeReader::Result result = reader.Next(code_size, code);
    if (result == CodeReader::Result::kError) {
      frame_.pixels.reset();
      return false;
    }
    // Data that stops without an end code is accepted, and the pixels not reached keep index 0.
    if (result == CodeReader::Result::kEnd || (code == end_code && previous >= 0)) {
      break;
    }
    if (code == clear_code) {
      code_size = min_code_size + 1;
      // Forgets the added strings only; the single-index entries below clear_code stay valid.
      std::memset(table->length + clear_code, 0, (kMaxCodes - clear_code) * sizeof(uint16_t));
      next = clear_code + 2;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code >= end_code || !Emit(*table, code, out, pos, total)) {
        frame_.pixels.reset();
        return false;
      }
      previous = code;
      continue;
    }
    // A code may name the very entry this step adds. With minimum size 2, the codes 4 (clear), 1,
    // 6 arrive at 6 while next is 6: the entry becomes string 1 plus its own first index, so 1 1
    // is written.
    const bool known = table->length[code] != 0;
    const uint8_t first = known ? table->first[code] : table->first[previous];
    // A stream whose table fills up without a clear code (a deferred clear) goes on with the
    // full table: nothing more is added until the next clear code.
    if (next < kMaxCodes) {
      table->prefix[next] = static_cast<uint16_t>(previous);
      table->suffix[next] = first;
      table->first[next] = table->first[previous];
      table->length[next] = static_cast<uint16_t>(table->length[previous] + 1);
    }
    // Once the table is full every code up to 4095 is known, so an unknown code always has
    // its entry at `next`.
    if (!Emit(*table, known ? code : next, out, pos, total)) {
      frame_.pixels.reset();
      return false;
    }
    if (next < kMaxCodes) {
      ++next;
      // The width grows as soon as next no longer fits: at width 3, adding entry 7 makes next 8,
      // and the following code is read with 4 bits.
      if (next >= (1 << code_size) && code_size < kMaxCodeSize) {
        ++code_size;
      }
    }
    previous = code;
  }
  // After an end code the terminator may still be unread; skipping to it leaves the stream at the
  // next block for GetFrame.
  if (!reader.terminated()) {
    SkipSubBlocks();
  }
  return true;
}

}  // namespace jwbase
