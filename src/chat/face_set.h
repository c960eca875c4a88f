#pragma once

#include <QImage>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {

// One emoticon: its pictures with their display times (ms, 0 = the viewer's default), the
// parameter an owner set's "/user-face" carries, a display name and the code that stands for
// it in text.
struct Face {
  std::vector<std::pair<QImage, int>> frames;
  std::string user_face;
  std::string name;
  std::u16string code;
  int current_frame = 0;
};

// Emoticons by code, in the order they were added; the first entry of a code stays.
class FaceSet {
 public:
  void Add(const Face& face);
  // The entry of the i-th code; null out of range.
  [[nodiscard]] const Face* Get(int index) const;
  [[nodiscard]] int Count() const { return static_cast<int>(codes_.size()); }
  [[nodiscard]] const Face* Find(const std::u16string& code) const;
  [[nodiscard]] const std::vector<std::u16string>& Codes() const { return codes_; }

 private:
  std::vector<std::u16string> codes_;
  std::map<std::u16string, Face> entries_;
};

// The chat service's 21 emoticons, built on first use from the pictures "facebooknp1" to
// "facebooknp21" of the image list SystemImage; UI thread.
[[nodiscard]] const FaceSet& BuiltinFaceSet();

}  // namespace jwtalk
