#pragma once

#include "contacts/organization.h"

#include <optional>
#include <string>

namespace contacts {

// A directory's plain text read into its units and persons: the organization element's
// attributes and, below it, "organ" elements (attribute name) and "person" elements
// (attributes email, name and brimlowid required; office, mobile and phone optional; the text
// inside). Persons whose brimlowid names no chat id are left out with a warning.
struct DirectoryDocument {
  OrganInfo root;  // the organization's name and its units and persons
  std::string addr, postcode, phone, groupname;
};

// Nothing, with the reason logged, when the text is no XML or lacks a required value. Persons
// and units keep the document's order. A byte order mark at the start is skipped; the text is
// parsed in place, hence taken by value.
[[nodiscard]] std::optional<DirectoryDocument> ReadDirectoryXml(std::string xml);

}  // namespace contacts
