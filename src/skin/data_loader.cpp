#include "skin/data_loader.h"

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace jwbase {

namespace {

using Tree = boost::property_tree::ptree;

const Tree* NodeAt(const Tree& tree, const std::string& key) {
  auto child = tree.get_child_optional(Tree::path_type(key, '.'));
  return child ? &*child : nullptr;
}

// The INFO parser would open any file an "#include" line names: a skin may only describe
// itself.
bool HasIncludeDirective(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto hash = line.find_first_not_of(" \t\r\v\f");
    if (hash == std::string::npos || line[hash] != '#') {
      continue;
    }
    const auto word = line.find_first_not_of(" \t\r\v\f", hash + 1);
    if (word != std::string::npos && line.compare(word, 7, "include") == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

DataLoader::DataLoader() : tree_(std::make_unique<Tree>()) {}

// The caches go first, through their virtual destructors, then the tree.
DataLoader::~DataLoader() {
  types_.clear();
  tree_.reset();
}

bool DataLoader::Read(const std::string& /*name*/, std::string& /*out*/) { return false; }

const std::string* DataLoader::Find(const std::string& key) {
  const Entry<std::string>& entry = Lookup(key, std::string());
  return entry.state == kFound ? &entry.value : nullptr;
}

const QString* DataLoader::FindString(const std::string& key) {
  const Entry<QString>& entry = Lookup(key, QString());
  return entry.state == kFound ? &entry.value : nullptr;
}

std::string DataLoader::GetText(const std::string& key) const {
  const Tree* node = NodeAt(*tree_, key);
  return node ? node->data() : std::string();
}

bool DataLoader::GetText(const std::string& key, std::string& out) const {
  const Tree* node = NodeAt(*tree_, key);
  if (node == nullptr) {
    return false;
  }
  out = node->data();
  return true;
}

bool DataLoader::HasKey(const std::string& key) const { return NodeAt(*tree_, key) != nullptr; }

bool DataLoader::LoadFromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  return LoadFromStream(in);
}

bool DataLoader::LoadFromStream(std::istream& in) {
  // A failed read, a "skin.info" that is a folder for one, throws out of the file buffer
  // whatever the stream's exception mask says; the description in force stays in every case.
  auto fresh = std::make_unique<Tree>();
  try {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || HasIncludeDirective(text)) {
      return false;
    }
    std::istringstream description(text);
    boost::property_tree::read_info(description, *fresh);
  } catch (const std::ios_base::failure&) {
    return false;
  } catch (const boost::property_tree::ptree_error&) {
    return false;
  }
  tree_.swap(fresh);
  return true;
}

void DataLoader::MarkAllStale() {
  for (auto& item : types_) {
    item.second->MarkStale();
  }
}

const QFont& DataLoader::StandardFontOnce() {
  static const QFont font = skin::StandardFont();
  return font;
}

}  // namespace jwbase
