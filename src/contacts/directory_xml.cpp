#include "contacts/directory_xml.h"

#include "config/config_file.h"
#include "net/logging.h"

#include <boost/property_tree/detail/rapidxml.hpp>

#include <sstream>
#include <string_view>
#include <utility>

namespace contacts {

namespace {

namespace rx = boost::property_tree::detail::rapidxml;
using Node = rx::xml_node<char>;

// The parser and flags of the property tree's XML reader, which the directory was read with
// before: the same texts are accepted and give the same values. The tree itself, a few
// allocations per element and per attribute, cost more than all the rest of the work.
constexpr int kParseFlags = rx::parse_comment_nodes;

std::string_view NameOf(const rx::xml_base<char>& item) { return {item.name(), item.name_size()}; }

// The first attribute of that name, as the tree's path "<xmlattr>.name" found it.
bool ReadAttribute(const Node& element, std::string_view name, std::string& out) {
  for (const rx::xml_attribute<char>* attribute = element.first_attribute(); attribute != nullptr;
       attribute = attribute->next_attribute()) {
    if (NameOf(*attribute) == name) {
      out.assign(attribute->value(), attribute->value_size());
      return true;
    }
  }
  return false;
}

// The text and CDATA sections directly inside the element, joined.
std::string TextOf(const Node& element) {
  std::string text;
  for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() == rx::node_data || child->type() == rx::node_cdata) {
      text.append(child->value(), child->value_size());
    }
  }
  return text;
}

// False for a missing required attribute, whose path `missing` then names.
bool ParseOrgan(OrganInfo& unit, const Node& element, std::string& missing) {
  const auto required = [&missing](const Node& node, const char* attribute, std::string& out) {
    if (ReadAttribute(node, attribute, out)) {
      return true;
    }
    missing = std::string("<xmlattr>.") + attribute;
    return false;
  };
  unit.count = 0;
  for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() != rx::node_element) {
      continue;
    }
    const std::string_view kind = NameOf(*child);
    if (kind == "organ") {
      OrganInfo sub;
      if (!required(*child, "name", sub.name) || !ParseOrgan(sub, *child, missing)) {
        return false;
      }
      unit.count += sub.count;
      unit.units.push_back(std::move(sub));
    } else if (kind == "person") {
      PersonInfo person;
      if (!required(*child, "email", person.email)) {
        return false;
      }
      ReadAttribute(*child, "office", person.office);
      ReadAttribute(*child, "mobile", person.mobile);
      ReadAttribute(*child, "phone", person.phone);
      person.text = TextOf(*child);
      if (!required(*child, "name", person.name) ||
          !required(*child, "brimlowid", person.brimlowid)) {
        return false;
      }
      if (!IsValidJidNode(person.brimlowid)) {
        // It would name no contact, or another jid than the one meant.
        net::LogLine(net::LogSeverity::kWarning)
            << "[app update] person without a valid chat id left out: " << person.name;
        continue;
      }
      unit.persons.push_back(std::move(person));
      ++unit.count;
    }
  }
  return true;
}

std::optional<DirectoryDocument> NoSuchNode(const std::string& path) {
  net::LogLine(net::LogSeverity::kError)
      << "[app update] ptree read data error,No such node (" << path << ")";
  return std::nullopt;
}

}  // namespace

std::optional<DirectoryDocument> ReadDirectoryXml(std::string xml) {
  // The mark is within the first three bytes; a text too short to tell is a read error.
  std::istringstream start(xml.substr(0, 3));
  jwbase::SkipByteOrderMark(start);
  if (!start.good()) {
    net::LogLine(net::LogSeverity::kError) << "[app update] parse update xml error:read error";
    return std::nullopt;
  }
  const auto offset = static_cast<std::size_t>(start.tellg());
  rx::xml_document<char> doc;
  try {
    doc.parse<kParseFlags>(xml.data() + offset);
  } catch (const rx::parse_error& error) {
    net::LogLine(net::LogSeverity::kError) << "[app update] parse update xml error:" << error.what();
    return std::nullopt;
  } catch (const std::exception& error) {
    net::LogLine(net::LogSeverity::kError) << "[app update] parse update xml error:" << error.what();
    return std::nullopt;
  }
  const Node* organization = doc.first_node();
  while (organization != nullptr &&
         (organization->type() != rx::node_element || NameOf(*organization) != "organization")) {
    organization = organization->next_sibling();
  }
  DirectoryDocument read;
  if (organization == nullptr || !ReadAttribute(*organization, "name", read.root.name)) {
    return NoSuchNode("organization.<xmlattr>.name");
  }
  if (!ReadAttribute(*organization, "groupname", read.groupname)) {
    return NoSuchNode("organization.<xmlattr>.groupname");
  }
  ReadAttribute(*organization, "addr", read.addr);
  ReadAttribute(*organization, "postcode", read.postcode);
  ReadAttribute(*organization, "phone", read.phone);
  std::string missing;
  if (!ParseOrgan(read.root, *organization, missing)) {
    return NoSuchNode(missing);
  }
  return read;
}

}  // namespace contacts
