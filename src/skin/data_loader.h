#pragma once

#include "base/image_routines.h"
#include "skin/ctrl_styles.h"
#include "skin/framework_styles.h"
#include "skin/skin_values.h"
#include "ui/look.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <boost/property_tree/ptree_fwd.hpp>

#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

namespace jwbase {

// The skin store: the loaded skin description (an INFO tree with dotted, case-sensitive keys)
// and one cache per value type, so that each key is read from the tree once per load. Node
// texts beginning with "@" refer to other nodes; every read follows them. UI thread only; no
// locks. Cache entries are never freed, so references handed out stay valid.
class DataLoader {
 public:
  // State of a cache entry.
  enum EntryState : int {
    kSettled = -1,  // read once without finding the key: keeps the first caller's default
    kStale = 0,     // the skin was reloaded since the last read: read again at the next lookup
    kFound = 1,     // the last read found the key
  };
  template <class T>
  struct Entry {
    T value;
    int state = kSettled;
  };
  template <class T>
  using Map = std::map<std::string, Entry<T>>;

  // The cache of one value type, owned by the type table.
  class BaseData {
   public:
    virtual ~BaseData() = default;
    virtual void MarkStale() = 0;
    virtual void PurgeStale() = 0;
  };
  template <class T>
  class Data final : public BaseData {
   public:
    Map<T> map;
    void MarkStale() override {
      for (auto& item : map) {
        item.second.state = kStale;
      }
    }
    void PurgeStale() override {
      std::erase_if(map, [](const auto& item) { return item.second.state == kStale; });
    }
  };

  DataLoader();
  DataLoader(const DataLoader&) = delete;
  DataLoader& operator=(const DataLoader&) = delete;
  virtual ~DataLoader();

  // Appends the bytes of the skin file `name` to `out`; true when it did. The plain store has
  // no files.
  virtual bool Read(const std::string& name, std::string& out);

  // Answers the picture of a file image by its file name ("close.png"); false when it has none.
  using FileImageSource = std::function<bool(const std::string& file_name, ui::SpotImage& out)>;
  // The pictures of file images ("@name.png") that no skin file gives, asked for at their first
  // read; they stay behind the files of every later skin. Empty: none.
  void SetFileImageFallback(FileImageSource source) { file_image_fallback_ = std::move(source); }

  // A positive number fixed for T for the life of the process, taken from NextSequenceNumber
  // at T's first use.
  template <class T>
  [[nodiscard]] static int TypeKey() {
    static const int key = NextSequenceNumber();
    return key;
  }

  // The cache of T, created on first use.
  template <class T>
  Map<T>& GetMap();

  // The cached getter: the value found at `key`, or what the entry already holds (for a key
  // never found, the default of its first lookup).
  template <class T>
  const T& Get(const std::string& key, const T& def) {
    return Lookup(key, def).value;
  }
  // The entry behind Get, after the same read.
  template <class T>
  Entry<T>& Lookup(const std::string& key, const T& def);

  // Get with the type's fixed default; the entry then counts as found whatever the read gave,
  // so the key is read at most once per load.
  template <class T>
  const T& GetOnce(const std::string& key);

  // Assigns the value at `key` to `target` when the lookup finds it.
  template <class T>
  bool ReadMember(const std::string& key, T& target);

  // Calls `setter` (a method of `object` taking the value, or a function taking the object and
  // the value) with the value at `key` when the lookup finds it.
  template <class T, class Object, class Setter>
  bool ReadAndSet(const std::string& key, Object& object, Setter&& setter);

  // Calls `method` when the text at `key` is "invoke".
  template <class Object>
  bool ReadAndInvoke(const std::string& key, Object& object, void (Object::*method)()) {
    const std::string* text = HasKey(key) ? Find(key) : nullptr;
    if (text == nullptr || *text != "invoke") {
      return false;
    }
    (object.*method)();
    return true;
  }

  // The found text at `key`, or null.
  [[nodiscard]] const std::string* Find(const std::string& key);
  [[nodiscard]] const QString* FindString(const std::string& key);

  // One read of `key` into `target` with reference resolution; true when something was found.
  template <class T>
  bool Parse(const std::string& key, T& target) {
    std::set<std::string> visited;
    return ParseReferenced(key, target, visited);
  }
  template <class T>
  bool ParseReferenced(const std::string& key, T& target, std::set<std::string>& visited) {
    return ParseReferenced(key, target, visited,
                           [this](const std::string& k, T& out) { return ReadValue(k, out); });
  }
  // The same resolution around another reader of `target` (the skin's control appliers).
  template <class T, class Reader>
  bool ParseReferenced(const std::string& key, T& target, std::set<std::string>& visited,
                       Reader&& reader);

  // The tree itself, without references or caches.
  [[nodiscard]] std::string GetText(const std::string& key) const;
  bool GetText(const std::string& key, std::string& out) const;
  [[nodiscard]] bool HasKey(const std::string& key) const;

  // Parse INFO text into a new tree that replaces the store's tree only on success. The caches
  // are not touched.
  bool LoadFromFile(const std::filesystem::path& path);
  bool LoadFromStream(std::istream& in);

  void MarkAllStale();

  // Readers of single values (value_readers.cpp): true when the value was found and written.
  bool ParseBool(const std::string& key, bool& out);
  bool ParseInt(const std::string& key, int& out);
  bool ParseByte(const std::string& key, unsigned char& out);
  bool ParseText(const std::string& key, std::string& out);
  bool ParseString(const std::string& key, QString& out);
  bool ParseSize(const std::string& key, QSize& out);
  bool ParsePoint(const std::string& key, QPoint& out);
  bool ParseRect(const std::string& key, QRect& out);
  bool ParseLogc(const std::string& key, skin::Logc& out);
  bool ParseLogPos(const std::string& key, skin::LogPos& out);
  bool ParseLayoutDirection(const std::string& key, skin::LayoutDirection& out);
  bool ParseColor(const std::string& key, QColor& out);
  bool ParseImage(const std::string& key, ui::SpotImage& out);
  bool ParseComposedImage(const std::string& key, ui::Look& out);

  // Readers of composite values, member by member (style_readers.cpp).
  bool ParseFont(const std::string& key, QFont& out);
  bool ParseEditFieldStyle(const std::string& key, skin::EditFieldStyle& out);
  bool ParseSeparatorCtrlStyle(const std::string& key, skin::SeparatorCtrlStyle& out);
  bool ParseMultiButtonStyle(const std::string& key, skin::MultiButtonStyle& out);
  bool ParseSwitchStyle(const std::string& key, skin::SwitchStyle& out);
  bool ParseSplitterFrameStyle(const std::string& key, skin::SplitterFrameStyle& out);
  bool ParseButtonStyle(const std::string& key, skin::ButtonStyle& out);
  bool ParseToolButtonStyle(const std::string& key, skin::ToolButtonStyle& out);
  bool ParseMenuBarStyle(const std::string& key, skin::MenuBarStyle& out);
  bool ParseToolBarStyle(const std::string& key, skin::ToolBarStyle& out);
  bool ParseScrollBarStyle(const std::string& key, skin::ScrollBarStyle& out);
  bool ParseTextStyle(const std::string& key, skin::TextStyle& out);
  bool ParseProgressCtrlStyle(const std::string& key, skin::ProgressCtrlStyle& out);
  bool ParseAFrame(const std::string& key, skin::AFrame& out);
  bool ParseActiveFrame(const std::string& key, skin::ActiveFrame& out);
  bool ParseNcCtrlBaseStyle(const std::string& key, skin::NcCtrlBaseStyle& out);
  bool ParseOptionStyle(const std::string& key, skin::OptionStyle& out);
  bool ParseTabsCtrlStyle(const std::string& key, skin::TabsCtrlStyle& out);

  // The fixed default of a value type: the start of every entry made by GetOnce, ReadMember
  // and ReadAndSet.
  template <class T>
  [[nodiscard]] static const T& FixedDefault();

 private:
  // The reader of each value type, for the reference resolution.
  bool ReadValue(const std::string& k, bool& out) { return ParseBool(k, out); }
  bool ReadValue(const std::string& k, int& out) { return ParseInt(k, out); }
  bool ReadValue(const std::string& k, unsigned char& out) { return ParseByte(k, out); }
  bool ReadValue(const std::string& k, std::string& out) { return ParseText(k, out); }
  bool ReadValue(const std::string& k, QString& out) { return ParseString(k, out); }
  bool ReadValue(const std::string& k, QSize& out) { return ParseSize(k, out); }
  bool ReadValue(const std::string& k, QPoint& out) { return ParsePoint(k, out); }
  bool ReadValue(const std::string& k, QRect& out) { return ParseRect(k, out); }
  bool ReadValue(const std::string& k, skin::Logc& out) { return ParseLogc(k, out); }
  bool ReadValue(const std::string& k, skin::LogPos& out) { return ParseLogPos(k, out); }
  bool ReadValue(const std::string& k, skin::LayoutDirection& out) {
    return ParseLayoutDirection(k, out);
  }
  bool ReadValue(const std::string& k, QColor& out) { return ParseColor(k, out); }
  bool ReadValue(const std::string& k, ui::SpotImage& out) { return ParseImage(k, out); }
  bool ReadValue(const std::string& k, ui::Look& out) { return ParseComposedImage(k, out); }
  bool ReadValue(const std::string& k, QFont& out) { return ParseFont(k, out); }
  bool ReadValue(const std::string& k, skin::EditFieldStyle& out) {
    return ParseEditFieldStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::SeparatorCtrlStyle& out) {
    return ParseSeparatorCtrlStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::MultiButtonStyle& out) {
    return ParseMultiButtonStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::SwitchStyle& out) { return ParseSwitchStyle(k, out); }
  bool ReadValue(const std::string& k, skin::SplitterFrameStyle& out) {
    return ParseSplitterFrameStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::ButtonStyle& out) { return ParseButtonStyle(k, out); }
  bool ReadValue(const std::string& k, skin::ToolButtonStyle& out) {
    return ParseToolButtonStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::MenuBarStyle& out) {
    return ParseMenuBarStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::ToolBarStyle& out) {
    return ParseToolBarStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::ScrollBarStyle& out) {
    return ParseScrollBarStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::TextStyle& out) { return ParseTextStyle(k, out); }
  bool ReadValue(const std::string& k, skin::ProgressCtrlStyle& out) {
    return ParseProgressCtrlStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::AFrame& out) { return ParseAFrame(k, out); }
  bool ReadValue(const std::string& k, skin::ActiveFrame& out) { return ParseActiveFrame(k, out); }
  bool ReadValue(const std::string& k, skin::NcCtrlBaseStyle& out) {
    return ParseNcCtrlBaseStyle(k, out);
  }
  bool ReadValue(const std::string& k, skin::OptionStyle& out) { return ParseOptionStyle(k, out); }
  bool ReadValue(const std::string& k, skin::TabsCtrlStyle& out) {
    return ParseTabsCtrlStyle(k, out);
  }

  // The image reader with the keys already taken by one chain of plain image texts, so that
  // texts naming each other in a circle end.
  bool ParseImageChain(const std::string& key, ui::SpotImage& out, std::set<std::string>& chain);
  bool ParseSolidImage(const std::string& text, int x1, int y1, int x2, int y2, ui::SpotImage& out);
  // The flag at key + "-nocolorize", read once per load.
  bool IsNoColorize(const std::string& key);
  static const QFont& StandardFontOnce();

  std::map<int, std::unique_ptr<BaseData>> types_;  // type key -> cache
  FileImageSource file_image_fallback_;
  std::unique_ptr<boost::property_tree::ptree> tree_;
};

// The process-wide store (a skin::SkinDataLoader).
[[nodiscard]] DataLoader& GetDataLoader();
// The image at `key` of the process-wide store, read once per load (file images: "@name.png").
[[nodiscard]] const ui::SpotImage& GetSkinImage(const std::string& key);

template <class T>
DataLoader::Map<T>& DataLoader::GetMap() {
  std::unique_ptr<BaseData>& cache = types_[TypeKey<T>()];
  if (!cache) {
    cache = std::make_unique<Data<T>>();
  }
  return dynamic_cast<Data<T>&>(*cache).map;
}

template <class T>
DataLoader::Entry<T>& DataLoader::Lookup(const std::string& key, const T& def) {
  Map<T>& map = GetMap<T>();
  auto it = map.find(key);
  if (it == map.end()) {
    it = map.emplace(key, Entry<T>{def, kSettled}).first;
  } else if (it->second.state != kStale) {
    return it->second;
  }
  // Entries keep their addresses while nested reads add others to the same map. While this
  // read runs the entry answers as settled, so that a reference leading back to it ends. A
  // key the loaded skin lacks stays settled until the next load: the tree does not change in
  // between, so reading it again for every control bound to it would find nothing either.
  Entry<T>& entry = it->second;
  entry.state = kSettled;
  entry.state = Parse(key, entry.value) ? kFound : kSettled;
  return entry;
}

template <class T>
const T& DataLoader::GetOnce(const std::string& key) {
  Entry<T>& entry = Lookup(key, FixedDefault<T>());
  entry.state = kFound;
  return entry.value;
}

template <class T>
bool DataLoader::ReadMember(const std::string& key, T& target) {
  return ReadAndSet<T>(key, target, [](T& member, const T& value) { member = value; });
}

template <class T, class Object, class Setter>
bool DataLoader::ReadAndSet(const std::string& key, Object& object, Setter&& setter) {
  const Entry<T>& entry = Lookup(key, FixedDefault<T>());
  if (entry.state != kFound) {
    return false;
  }
  std::invoke(std::forward<Setter>(setter), object, entry.value);
  return true;
}

template <class T, class Reader>
bool DataLoader::ParseReferenced(const std::string& key, T& target, std::set<std::string>& visited,
                                 Reader&& reader) {
  if (key.empty()) {
    return reader(key, target);  // the reader substitutes its type's node
  }
  if (reader(key, target)) {
    return true;
  }
  if (key.front() == '.' || !visited.insert(key).second) {
    return false;
  }
  bool found = false;
  std::string text;
  // Shorter prefixes first and the key's own reference last: the more specific one wins.
  for (auto dot = key.find('.', 1); dot != std::string::npos; dot = key.find('.', dot + 1)) {
    std::string prefix = key.substr(0, dot);
    if (!visited.insert(prefix).second) {
      return false;
    }
    if (GetText(prefix, text) && !text.empty() && text.front() == '@') {
      found |= ParseReferenced(text.substr(1) + key.substr(dot), target, visited, reader);
    }
  }
  if (GetText(key, text) && text.size() > 1 && text.front() == '@') {
    found |= ParseReferenced(text.substr(1), target, visited, reader);
  }
  found |= reader(key, target);
  return found;
}

template <class T>
const T& DataLoader::FixedDefault() {
  if constexpr (std::is_same_v<T, skin::ButtonStyle>) {
    return T::StyleNormal();
  } else if constexpr (requires { T::StyleDefault(); }) {
    return T::StyleDefault();
  } else if constexpr (std::is_same_v<T, QFont>) {
    return StandardFontOnce();
  } else if constexpr (std::is_same_v<T, QSize>) {
    static const QSize zero(0, 0);
    return zero;
  } else if constexpr (std::is_same_v<T, QRect>) {
    static const QRect zero(QPoint(0, 0), QPoint(0, 0));
    return zero;
  } else if constexpr (std::is_same_v<T, skin::Logc>) {
    return skin::kEmptyLogc;
  } else {
    static const T value{};
    return value;
  }
}

}  // namespace jwbase
