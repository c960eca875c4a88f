/*
 * Finds elements in a parsed reply by local name, and reads numbers and the error pair through
 * that one recursive search.
 */
#include "base/jwapi/rest_xml.h"

#include "base/jwapi/decimal_text.h"
#include "net/xml_element.h"

namespace jwapi {

const net::XmlElement* FindXmlElementDeep(const net::XmlElement& root,
                                          std::string_view local_name) {
  for (const net::XmlElement* child = root.FirstElement(); child != nullptr;
       child = child->NextElement()) {
    if (child->Name().LocalPart() == local_name) {
      return child;
    }
    // The child's whole subtree comes before its next sibling, so a deep match in an earlier
    // branch wins over a shallow one later.
    if (const net::XmlElement* found = FindXmlElementDeep(*child, local_name)) {
      return found;
    }
  }
  return nullptr;
}

bool ParseXmlBodyInt32(const net::XmlElement& element, int32_t& value) {
  return ParseDecimal(element.BodyText(), value);
}

bool ParseRestError(const net::XmlElement& reply, RestError& error) {
  bool found = false;
  if (const net::XmlElement* message = FindXmlElementDeep(reply, "error_msg")) {
    error.message = message->BodyText();
    found = true;
  }
  if (const net::XmlElement* code = FindXmlElementDeep(reply, "error_code")) {
    // The result is ignored: an unreadable number leaves the code unchanged, yet the element
    // counts as found.
    ParseXmlBodyInt32(*code, error.code);
    found = true;
  }
  return found;
}

}  // namespace jwapi
