#pragma once

#include "contacts/info_card_data.h"

#include <istream>
#include <string>

namespace contacts {

// Reads a hover-card reply into an empty record. False when it is no hover card (not XML, no
// owner, no networks, a network without name or url); a broken note or album ends that part
// only. Each value is decoded once, by the XML reader.
bool ParseInfoCardXml(InfoCardData& record, std::istream& in);

// The hover-card page of the friend for the signed-in user, on the web site over https: both
// ids are the jid nodes' numbers negated.
[[nodiscard]] std::string HoverCardUrl(const std::string& web_site, const std::string& friend_jid,
                                       const std::string& own_jid);

// The note's title as a bold link and its text, in QTF; empty when there is nothing to show or
// the value holds the QTF quote byte 0x01. The address is escaped.
[[nodiscard]] std::string NoteTitleQtf(const std::string& title, const std::string& url);
[[nodiscard]] std::string NoteTextQtf(const std::string& text);

// Whether a link of the card may open: http and https only.
[[nodiscard]] bool IsWebLink(const std::string& target);

}  // namespace contacts
