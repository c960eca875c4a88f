#include "app/version_record.h"

#include "config/config_file.h"
#include "config/config_impl.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace jwtalk {
namespace {

namespace pt = boost::property_tree;

// Plain "key=value" lines, blanks around both trimmed; lines without "=" are skipped.
std::map<std::string, std::string> ReadKeyValueLines(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    values[boost::algorithm::trim_copy(line.substr(0, equals))] =
        boost::algorithm::trim_copy(line.substr(equals + 1));
  }
  return values;
}

std::optional<float> ToVersionNumber(const std::string& text) {
  float number = 0;
  if (!boost::conversion::try_lexical_convert(text, number)) {
    return std::nullopt;
  }
  return number;
}

// The last non-empty entry of a "," separated history, or the empty text.
std::string LastHistoryEntry(const std::string& history) {
  std::vector<std::string> parts;
  boost::algorithm::split(parts, history, boost::algorithm::is_any_of(","));
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!it->empty()) {
      return *it;
    }
  }
  return {};
}

bool ReadUserRecord(const std::string& path, pt::ptree& tree, jwbase::ConfigImpl& config) {
  std::ifstream in(path);
  if (!in) {
    return false;
  }
  try {
    pt::read_ini(in, tree);
  } catch (const pt::ptree_error&) {
    tree.clear();
    return false;
  }
  const auto version = tree.get_optional<std::string>("Version.Version");
  const auto subver = tree.get_optional<std::string>("Version.Subver");
  if (!version || !subver) {
    return false;
  }
  config.SetValue("main.version", *version);
  config.SetValue("main.subver", *subver);
  return true;
}

// Takes "Version" and "Subver" of the older record; true when it supplied either.
bool ImportOldRecord(const std::string& path, pt::ptree& tree, jwbase::ConfigImpl& config) {
  const auto values = ReadKeyValueLines(path);
  bool changed = false;
  if (const auto it = values.find("Version"); it != values.end()) {
    config.SetValue("main.version", it->second);
    tree.put("Version.Version", it->second);
    tree.put("Version.Curversion", it->second);  // the history starts over with it
    changed = true;
  }
  if (const auto it = values.find("Subver"); it != values.end()) {
    config.SetValue("main.subver", it->second);
    tree.put("Version.Subver", it->second);
    changed = true;
  }
  return changed;
}

void WriteUserRecord(const std::string& path, const pt::ptree& tree) {
  std::ostringstream text;
  try {
    pt::write_ini(text, tree);
  } catch (const pt::ptree_error&) {
    return;  // the old record stays
  }
  // A new file renamed over the old one: a failed write keeps the history whole.
  static_cast<void>(jwbase::ReplaceFileContents(path, text.str()));
}

}  // namespace

bool CheckVersionRecord(const std::string& user_record, const std::string& program_record,
                        jwbase::ConfigImpl& config) {
  pt::ptree tree;
  bool changed = false;
  if (!ReadUserRecord(user_record, tree, config)) {
    changed = ImportOldRecord(program_record, tree, config);
  }
  const float running = *ToVersionNumber(kProgramVersion);
  bool updated = false;
  const auto history = tree.get_optional<std::string>("Version.Curversion");
  if (!history) {
    tree.put("Version.Curversion", kProgramVersion);  // a first run is no update
    changed = true;
  } else {
    const auto last = ToVersionNumber(LastHistoryEntry(*history));
    if (!last) {
      return false;  // an unreadable history is left as it is
    }
    if (running > *last) {
      tree.put("Version.Curversion", *history + "," + kProgramVersion);
      changed = true;
      updated = true;
    }
  }
  if (changed) {
    WriteUserRecord(user_record, tree);
  }
  return updated;
}

}  // namespace jwtalk
