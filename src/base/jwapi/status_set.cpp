/*
 * Fills each field from its own search, so a partial reply still counts as read.
 */
#include "base/jwapi/status_set.h"

#include "base/jwapi/rest_xml.h"
#include "net/xml_element.h"

namespace jwapi {

bool ParseStatusSetReply(const net::XmlElement& element, StatusResponse& out) {
  bool read = false;
  if (const net::XmlElement* message = FindXmlElementDeep(element, "error_msg")) {
    out.message = message->BodyText();
    read = true;
  }
  if (const net::XmlElement* code = FindXmlElementDeep(element, "error_code")) {
    // The parse stands left of `||` so that it runs even when a message already set `read`.
    read = ParseXmlBodyInt32(*code, out.code) || read;
  }
  if (const net::XmlElement* value = FindXmlElementDeep(element, "status_set_response")) {
    read = ParseXmlBodyInt32(*value, out.value) || read;
  }
  return read;
}

}  // namespace jwapi
