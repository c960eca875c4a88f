#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace jwbase {

// One image of a GIF file as it stands in the stream. Disposal, transparency and interlacing
// are recorded for the caller, not applied: rows are in stream order.
struct GifFrame {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  int local_color_table_flag = 0;
  int interlace_flag = 0;
  int sort_flag = 0;
  int local_color_table_size = 0;                // entries, 2 to 256
  std::unique_ptr<uint8_t[]> local_color_table;  // size x 3 bytes (RGB)
  std::unique_ptr<uint8_t[]> pixels;             // width x height colour indices
  int graphic_control_present = 0;
  int disposal_method = 0;
  int user_input_flag = 0;
  int transparency_flag = 0;
  int delay = 0;  // hundredths of a second
  int transparent_index = 0;
};

// A streaming reader of GIF87a and GIF89a files: Open reads the header and counts the images;
// each GetFrame reads and decodes the next image from the file, starting over at the first after
// the last, so one frame is in memory at a time. Used on one thread at a time (the UI thread).
class GifDecoder : public std::ifstream {
 public:
  GifDecoder() = default;
  ~GifDecoder() override;

  // `path` is handed to the system unchanged. Fails when already open, on a missing file, a
  // wrong signature, a version above "89a", a short header or a file without images.
  [[nodiscard]] bool Open(const std::string& path);
  void Close();

  [[nodiscard]] bool is_decoder_open() const { return open_; }
  [[nodiscard]] int GetFrameCount() const { return frame_count_; }

  // Decodes the next image in stream order (`index` is not used). Answers the decoder's own
  // frame, valid until the next call or Close, or null on a broken image; the decoder stays open.
  [[nodiscard]] GifFrame* GetFrame(int index);

  [[nodiscard]] const char* version() const { return version_; }
  [[nodiscard]] uint16_t screen_width() const { return screen_width_; }
  [[nodiscard]] uint16_t screen_height() const { return screen_height_; }
  [[nodiscard]] const uint8_t* global_color_table() const { return global_color_table_; }
  [[nodiscard]] int global_color_table_size() const { return global_color_table_size_; }
  [[nodiscard]] uint8_t background_color_index() const { return background_color_index_; }
  [[nodiscard]] int color_resolution() const { return color_resolution_; }
  [[nodiscard]] uint8_t pixel_aspect_ratio() const { return pixel_aspect_ratio_; }

 private:
  struct PendingControl {
    bool present = false;
    int disposal_method = 0;
    int user_input_flag = 0;
    int transparency_flag = 0;
    int delay = 0;
    int transparent_index = 0;
  };

  int CountFrames();
  bool DecodeImage();
  bool ReadGraphicControl();
  void SkipSubBlocks();
  void FreeFrame();
  uint8_t ReadByte();
  uint16_t ReadWord();

  bool open_ = false;
  char version_[4] = {};
  uint8_t global_color_store_[256 * 3] = {};
  std::streampos first_block_ = 0;
  int frame_count_ = 0;
  uint16_t screen_width_ = 0;
  uint16_t screen_height_ = 0;
  bool global_color_table_flag_ = false;
  int color_resolution_ = 0;
  bool global_sort_flag_ = false;
  int global_color_table_size_ = 0;
  uint8_t background_color_index_ = 0;
  uint8_t pixel_aspect_ratio_ = 0;
  const uint8_t* global_color_table_ = nullptr;  // global_color_store_, or null without a table
  GifFrame frame_;
  PendingControl pending_;
};

}  // namespace jwbase
