/*
 * Reads a share reply in up to two passes, the error root first and then a nested "share" element,
 * both filling the same `out`.
 */
#include "base/jwapi/share_publish.h"

#include "base/jwapi/rest_xml.h"
#include "net/xml_element.h"

namespace jwapi {
namespace {

// The error pair below `element` and the element's own number.
bool ReadShareElement(const net::XmlElement& element, SharePublishResponse& out) {
  // Starts from `out`, so a half of the pair that is absent here keeps its earlier value.
  RestError error{out.error_code, out.error_msg};
  const bool has_error = ParseRestError(element, error);
  if (has_error) {
    out.error_code = error.code;
    out.error_msg = std::move(error.message);
  }
  const bool has_share = ParseXmlBodyInt32(element, out.share);
  return has_error || has_share;
}

}  // namespace

bool ReadSharePublishReply(const net::XmlElement& reply, SharePublishResponse& out) {
  if (reply.Name().LocalPart() == "error_response" && ReadShareElement(reply, out)) {
    return true;
  }
  // Searches descendants only, so a root itself named "share" is not matched.
  const net::XmlElement* share = FindXmlElementDeep(reply, "share");
  return share != nullptr && ReadShareElement(*share, out);
}

}  // namespace jwapi
