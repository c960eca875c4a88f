// A skin description of arbitrary bytes: loading it and reading every node as every kind of
// value must never crash, hang or allocate without bound.

#include "skin/data_loader.h"

#include <QGuiApplication>

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Tree = boost::property_tree::ptree;

// Every node's key, and each key with a member appended as the style readers do.
void CollectKeys(const Tree& tree, const std::string& prefix, std::vector<std::string>& keys) {
  for (const auto& [name, child] : tree) {
    const std::string key = prefix.empty() ? name : prefix + "." + name;
    keys.push_back(key);
    if (keys.size() < 200) {
      CollectKeys(child, key, keys);
    }
  }
}

// Serves every file name with the description itself, so image decoding sees the bytes too.
class EchoLoader final : public jwbase::DataLoader {
 public:
  explicit EchoLoader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Read(const std::string& /*name*/, std::string& out) override {
    out += bytes_;
    return true;
  }

 private:
  std::string bytes_;
};

template <class T>
void ReadAll(jwbase::DataLoader& loader, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    (void)loader.Get<T>(key, T{});
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives for the whole fuzzing process; never destroyed (Qt's statics go first at exit).
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  EchoLoader loader(input);
  std::istringstream in(input);
  if (!loader.LoadFromStream(in)) {
    return 0;
  }
  Tree tree;
  std::istringstream again(input);
  boost::property_tree::read_info(again, tree);
  std::vector<std::string> keys = {""};
  CollectKeys(tree, "", keys);
  for (int pass = 0; pass < 2; ++pass) {
    ReadAll<int>(loader, keys);
    ReadAll<skin::LogPos>(loader, keys);
    ReadAll<QColor>(loader, keys);
    ReadAll<ui::Look>(loader, keys);
    ReadAll<QFont>(loader, keys);
    ReadAll<skin::ScrollBarStyle>(loader, keys);
    ReadAll<skin::TabsCtrlStyle>(loader, keys);
    ReadAll<skin::AFrame>(loader, keys);
    loader.MarkAllStale();  // the second pass re-reads stale entries in place
  }
  return 0;
}
