/*
 * Turns the XML text of a manifest into Update and UpdateProgram values. ParseUpdateManifest lets
 * Boost build a property tree, then walks the children of the root and passes each known element
 * to its reader. The readers fetch what they need through small helpers that throw ManifestError,
 * so one fault anywhere ends the whole parse. That exception does not leave the file: it becomes a
 * log line and a false result.
 */
#include "update/manifest.h"

#include "net/logging.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace update {
namespace {

using boost::property_tree::ptree;

// A fault in the manifest's content (not its XML syntax).
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The returned reference points into the tree and holds only as long as the tree does. Dots in the
// path separate levels, so "<xmlattr>.size" is the entry "size" below "<xmlattr>", where Boost
// keeps an element's attributes.
const ptree& RequiredChild(const ptree& node, const std::string& path) {
  const auto child = node.get_child_optional(path);
  if (!child) {
    throw ManifestError("No such node (" + path + ")");
  }
  return *child;
}

std::string RequiredAttribute(const ptree& element, const std::string& name) {
  return RequiredChild(element, "<xmlattr>." + name).data();
}

// A missing attribute and an empty one look the same to the caller.
std::string OptionalAttribute(const ptree& element, const std::string& name) {
  return element.get<std::string>("<xmlattr>." + name, "");
}

std::uint32_t SizeAttribute(const ptree& element) {
  const std::string text = RequiredAttribute(element, "size");
  std::uint32_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // from_chars skips no blanks and stops at the first character that is not a digit, so `end` must
  // reach the end of the text: "12 " is refused. "4294967296" is refused as out of range, but "0"
  // passes.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw ManifestError("conversion of data to type \"unsigned int\" failed (" + text + ")");
  }
  return size;
}

// The text with its five character entities decoded once; any other entity is a fault.
std::string DecodeEntities(const std::string& text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t at = 0;
  // One pass, with nothing decoded twice. The XML parser has already decoded the attribute once,
  // so "&amp;lt;" in the manifest arrives here as "&lt;" and becomes "<". A plain ampersand
  // written as "&amp;" arrives as a bare "&" and is a fault.
  while (at < text.size()) {
    if (text[at] != '&') {
      decoded += text[at++];
      continue;
    }
    const std::string_view rest(text.data() + at, text.size() - at);
    bool known = false;
    for (const auto& [entity, character] : kEntities) {
      if (rest.starts_with(entity)) {
        decoded += character;
        at += entity.size();
        known = true;
        break;
      }
    }
    if (!known) {
      throw ManifestError("unknown character entity in \"" + text + "\"");
    }
  }
  return decoded;
}

Update ReadUpdate(const ptree& element, const std::string& hash) {
  Update update;
  update.type = RequiredAttribute(element, "type");
  update.name = RequiredAttribute(element, "name");
  update.version = RequiredAttribute(element, "version");
  update.utime = RequiredAttribute(element, "utime");
  update.detail = DecodeEntities(RequiredAttribute(element, "detail"));
  update.detail_url = DecodeEntities(RequiredAttribute(element, "detail_url"));
  for (const auto& [name, patch] : RequiredChild(element, "patches")) {
    // Boost lists attributes and comments as children too. What remains is read as a patch,
    // whatever its element name.
    if (name == "<xmlattr>" || name == "<xmlcomment>") {
      continue;
    }
    UpdatePatch read;
    read.type = RequiredAttribute(patch, "type");
    read.url = RequiredAttribute(patch, "url");
    read.size = SizeAttribute(patch);
    // A missing digest is no fault here, but AutoUpdate does not download a complete package
    // without a sha256.
    read.sha1_hash = OptionalAttribute(patch, "sha1_hash");
    read.sha256 = OptionalAttribute(patch, "sha256");
    update.patches.push_back(std::move(read));
  }
  update.hash = hash;
  return update;
}

UpdateProgram ReadProgram(const ptree& element) {
  const ptree& patch = RequiredChild(element, "patch");
  UpdateProgram program;
  program.url = RequiredAttribute(patch, "url");
  program.size = SizeAttribute(patch);
  program.sha1_hash = RequiredAttribute(patch, "sha1_hash");
  return program;
}

}  // namespace

// Returns a copy, so the result stays valid when the list of updates is cleared.
UpdatePatch Update::FindPatch(const std::string& type) const {
  for (const UpdatePatch& patch : patches) {
    if (patch.type == type) {
      return patch;
    }
  }
  return {};
}

bool ParseUpdateManifest(const std::string& text, std::vector<Update>& updates,
                         UpdateProgram& program) {
  ptree tree;
  try {
    std::istringstream in(text);
    boost::property_tree::read_xml(in, tree);
  } catch (const boost::property_tree::xml_parser_error& error) {
    net::LogLine(net::LogSeverity::kError) << "[update] parse update xml error:" << error.what();
    return false;
  }
  try {
    const ptree& root = RequiredChild(tree, "updates");
    // Read ahead of the loop because each update gets a copy of it.
    const std::string hash = root.get<std::string>("<xmlattr>.sha1_hash", "");
    for (const auto& [name, child] : root) {
      // If there are several "program" elements the last one wins; elements with other names are
      // passed over.
      if (name == "program") {
        program = ReadProgram(child);
      } else if (name == "update") {
        updates.push_back(ReadUpdate(child, hash));
      }
    }
  } catch (const ManifestError& error) {
    net::LogLine(net::LogSeverity::kError) << "[update] ptree read data error," << error.what();
    return false;
  }
  return true;
}

}  // namespace update
