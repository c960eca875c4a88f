/*
 * Reads an info card's XML into a record, builds the URL for requesting a card, and wraps note
 * titles and texts in QTF markup. The owner and the networks are required, while a faulty note or
 * album list only ends the reading of that part. The markup builders answer an empty string for
 * text they cannot quote.
 */
#include "contacts/hover_card.h"

#include "config/config_file.h"
#include "storage/jid_convert.h"
#include "ui/qtf.h"

#include <boost/property_tree/ptree.hpp>

#include <QUrl>

#include <exception>

namespace contacts {

namespace {

using boost::property_tree::ptree;

constexpr char kQuote = '\x01';

std::string Attribute(const ptree& node, const char* name) {
  // Throws when the attribute is missing, which the try blocks of ParseInfoCardXml rely on.
  return node.get<std::string>(ptree::path_type(std::string("<xmlattr>.") + name, '.'));
}

}  // namespace

bool ParseInfoCardXml(InfoCardData& record, std::istream& in) {
  ptree tree;
  try {
    jwbase::ReadXmlFile(in, tree);
    record.owner = tree.get<int>("card.<xmlattr>.owner");
    for (const auto& [name, network] : tree.get_child("card.networks")) {
      // The property tree stores attributes and comments as child nodes, so they are skipped among
      // the real entries.
      if (name == "<xmlattr>" || name == "<xmlcomment>") continue;
      record.network_names.push_back(Attribute(network, "name"));
      record.network_urls.push_back(Attribute(network, "url"));
    }
  } catch (const std::exception&) {
    return false;
  }
  try {
    // The fields are filled in this order: without href, the title is set but the URL and text
    // stay as they were.
    record.note_title = tree.get<std::string>("card.blog.<xmlattr>.title");
    record.note_url = tree.get<std::string>("card.blog.<xmlattr>.href");
    record.note_text = tree.get<std::string>("card.blog.content");
  } catch (const std::exception&) {
    // what was read stays; the note ends here
  }
  try {
    for (const auto& [name, album] : tree.get_child("card.albums")) {
      if (name == "<xmlattr>" || name == "<xmlcomment>") continue;
      record.album_titles.push_back(Attribute(album, "title"));
      record.album_images.push_back(Attribute(album, "img"));
      record.album_pages.push_back(Attribute(album, "page"));
    }
  } catch (const std::exception&) {
    // the albums read so far stay
  }
  return true;
}

std::string HoverCardUrl(const std::string& web_site, const std::string& friend_jid,
                         const std::string& own_jid) {
  std::string root = web_site;
  if (root.rfind("http://", 0) == 0) {
    root = "https://" + root.substr(7);  // the request carries the user's cookies
  }
  while (!root.empty() && root.back() == '/') root.pop_back();
  // Trailing slashes are gone by now, so exactly one joins root and path. The ids go out with
  // their sign turned: -42 from JidTextToUid is sent as 42.
  return root + "/ajax/chat/hovercard/sidebar.php?ids[0]=" +
         std::to_string(-jwtalk::JidTextToUid(friend_jid)) +
         "&__user=" + std::to_string(-jwtalk::JidTextToUid(own_jid)) + "&__a=1";
}

std::string NoteTitleQtf(const std::string& title, const std::string& url) {
  // A quote byte inside the title would end its raw block early, and the rest would be read as
  // markup.
  if (title.empty() || title.find(kQuote) != std::string::npos ||
      url.find(kQuote) != std::string::npos) {
    return {};
  }
  return "[G1 [* [+75 [^" + ui::QtfEncode(url) + "^ " + kQuote + title + kQuote + "]";
}

std::string NoteTextQtf(const std::string& text) {
  if (text.empty() || text.find(kQuote) != std::string::npos) {
    return {};
  }
  // Starting from a std::string makes each + join text; a literal plus a char would be pointer
  // arithmetic.
  return std::string("[G1 [+75 ") + kQuote + text + kQuote;
}

bool IsWebLink(const std::string& target) {
  // Strict mode refuses malformed text instead of repairing it. QUrl gives the scheme in lower
  // case, so "HTTPS" matches as well.
  const QUrl url(QString::fromStdString(target), QUrl::StrictMode);
  return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
         !url.host().isEmpty();
}

}  // namespace contacts
