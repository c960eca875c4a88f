/*
 * Keeps emoticons by code and builds the built-in set. A map holds the entries while a separate
 * vector remembers the order of adding, so Get goes from index to code to entry.
 */
#include "chat/face_set.h"

#include "appdata/image_lists.h"

#include <array>

namespace jwtalk {
namespace {

struct BuiltinFace {
  const char16_t* code;
  const char* name;
};

// Code and name of each picture "facebooknp" + (index + 1).
constexpr std::array<BuiltinFace, 21> kBuiltinFaces{{
    {u":)", "微笑"},   {u":(", "难过"},  {u":P", "-调皮"},  {u"=D", "-呵呵"}, {u":o", "-汗"},
    {u";)", "-惊恐"},  {u":v", "-囧"},   {u">:(", "-可爱"}, {u":/", "-酷"},   {u":'(", "-流口水"},
    {u"^_^", "-色"},   {u"8)", "-生病"}, {u"B|", "-叹气"},  {u"<3", "-淘气"}, {u"3:)", "-舔"},
    {u"O:)", "-偷笑"}, {u"-_-", "-吐"},  {u"o.O", "-吻"},   {u">:o", "-晕"},  {u":3", "-大笑"},
    {u"(y)", "-住嘴"},
}};

}  // namespace

void FaceSet::Add(const Face& face) {
  // emplace leaves an existing entry alone, and the code is listed only when it was new; so both
  // containers stay the same size.
  if (entries_.emplace(face.code, face).second) {
    codes_.push_back(face.code);
  }
}

const Face* FaceSet::Get(int index) const {
  if (index < 0 || index >= Count()) {
    return nullptr;
  }
  return Find(codes_[index]);
}

const Face* FaceSet::Find(const std::u16string& code) const {
  const auto found = entries_.find(code);
  return found == entries_.end() ? nullptr : &found->second;
}

const FaceSet& BuiltinFaceSet() {
  // The lambda runs once, on the first call; later calls return the same set.
  static const FaceSet set = [] {
    FaceSet built;
    for (int i = 0; i < static_cast<int>(kBuiltinFaces.size()); ++i) {
      Face face;
      // Each built-in face has a single frame, with delay 0.
      face.frames.emplace_back(appdata::SystemImage().Get("facebooknp" + std::to_string(i + 1)), 0);
      face.name = kBuiltinFaces[i].name;
      face.code = kBuiltinFaces[i].code;
      built.Add(face);
    }
    return built;
  }();
  return set;
}

}  // namespace jwtalk
