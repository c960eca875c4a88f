/*
 * Turns parsed XML replies into album, photo and note records. The readers at the end find the
 * record elements in a reply and hand each to a record function, which sets a FieldReader on the
 * element and pulls the fields out by name. The FieldReader remembers whether it met anything, and
 * that answer decides whether the record is kept. An error reply takes the same path with its root
 * as the record, so callers receive errors in the records themselves.
 */
#include "base/jwapi/media_records.h"

#include "base/jwapi/decimal_text.h"
#include "base/jwapi/rest_xml.h"
#include "net/xml_element.h"

#include <string_view>

namespace jwapi {
namespace {

// Reads the fields of one record element, counting what it found.
class FieldReader {
 public:
  // `skip` names child elements whose subtrees hold records of their own.
  explicit FieldReader(const net::XmlElement& record, std::string_view skip = {})
      : record_(record), skip_(skip) {}

  // The element's presence is what counts, even when its body is empty; a missing one leaves both
  // the field and found_ as they were.
  void Text(std::string_view name, std::string& field) {
    if (const net::XmlElement* element = Find(record_, name)) {
      field = element->BodyText();
      found_ = true;
    }
  }
  template <class T>
  void Number(std::string_view name, T& field) {
    if (const net::XmlElement* element = Find(record_, name)) {
      // The answer of ParseDecimal is not looked at: for a body of "12a" the field keeps its
      // value, yet the element counts as found.
      ParseDecimal(element->BodyText(), field);
      found_ = true;
    }
  }
  void Error(int& code, std::string& message) {
    // Filled from the fields first and copied back only on success, so a record without an error
    // keeps its code and message.
    RestError error{code, message};
    if (ParseRestError(record_, error)) {
      code = error.code;
      message = std::move(error.message);
      found_ = true;
    }
  }
  [[nodiscard]] bool found() const { return found_; }

 private:
  // Depth first, as FindXmlElementDeep, but not into the skipped subtrees.
  [[nodiscard]] const net::XmlElement* Find(const net::XmlElement& root,
                                            std::string_view name) const {
    if (skip_.empty()) {
      return FindXmlElementDeep(root, name);
    }
    for (const net::XmlElement* child = root.FirstElement(); child != nullptr;
         child = child->NextElement()) {
      const std::string_view child_name = child->Name().LocalPart();
      // The name is compared before the skip, so an element named like the skipped ones can itself
      // be found; only what lies below it is passed over.
      if (child_name == name) {
        return child;
      }
      if (child_name == skip_) {
        continue;
      }
      if (const net::XmlElement* found = Find(*child, name)) {
        return found;
      }
    }
    return nullptr;
  }

  // Held by reference: the element tree must outlive the reader.
  const net::XmlElement& record_;
  std::string_view skip_;
  bool found_ = false;
};

bool ReadAlbum(const net::XmlElement& element, AlbumInfo& album) {
  FieldReader read(element);
  read.Error(album.error, album.error_msg);
  read.Number("aid", album.aid);
  read.Text("url", album.url);
  read.Number("uid", album.uid);
  read.Text("name", album.name);
  read.Text("create_time", album.create_time);
  read.Text("update_time", album.update_time);
  read.Text("description", album.description);
  read.Text("location", album.location);
  read.Number("size", album.size);
  read.Number("visible", album.visible);
  read.Number("comment_cout", album.comment_count);
  read.Number("type", album.type);
  return read.found();
}

bool ReadPhoto(const net::XmlElement& element, PhotoStruct& photo) {
  FieldReader read(element);
  read.Error(photo.error, photo.error_msg);
  read.Text("pid", photo.pid);
  read.Text("aid", photo.aid);
  read.Number("uid", photo.uid);
  read.Text("url_small", photo.src_small);
  read.Text("url", photo.src);
  read.Text("url_big", photo.src_big);
  read.Text("caption", photo.caption);
  read.Text("time", photo.time);
  read.Number("view_count", photo.view_count);
  read.Number("comment_count", photo.comment_count);
  return read.found();
}

bool ReadBlogEntry(const net::XmlElement& element, BlogStruct::Entry& entry) {
  FieldReader read(element);
  read.Number("id", entry.id);
  read.Number("uid", entry.uid);
  read.Text("name", entry.name);
  read.Text("headurl", entry.headurl);
  read.Text("time", entry.time);
  read.Text("content", entry.content);
  // Goes through a local text because the flag has two spellings; a missing element or any other
  // text, such as "0", gives false.
  std::string whisper;
  read.Text("is_whisper", whisper);
  entry.is_whisper = whisper == "1" || whisper == "true";
  return read.found();
}

// The note's own fields are not looked for inside its comments, which have the same names.
bool ReadBlog(const net::XmlElement& element, BlogStruct& blog) {
  // Without the skip, a note lacking "name" would take the name of its first commenter.
  FieldReader read(element, "comments");
  read.Error(blog.error, blog.error_msg);
  read.Number("id", blog.id);
  read.Number("uid", blog.uid);
  read.Text("name", blog.name);
  read.Text("headurl", blog.headurl);
  read.Text("time", blog.time);
  read.Text("content", blog.content);
  read.Number("view_count", blog.view_count);
  read.Number("visable", blog.visible);
  bool found = read.found();
  // Only direct children are taken, each "comments" element being one comment. One without a known
  // field is dropped, and a single readable comment is enough for the note to count as read.
  for (const net::XmlElement* child = element.FirstElement(); child != nullptr;
       child = child->NextElement()) {
    BlogStruct::Entry entry;
    if (child->Name().LocalPart() == "comments" && ReadBlogEntry(*child, entry)) {
      blog.comments.push_back(std::move(entry));
      found = true;
    }
  }
  return found;
}

// Records are appended, so what the caller's vector already holds stays in front.
template <class Record, class Reader>
void ReadList(const net::XmlElement& reply, std::string_view name, Reader read,
              std::vector<Record>& records) {
  // An error root in which nothing can be read falls through to the ordinary search.
  if (reply.Name().LocalPart() == "error_response") {
    Record record;
    if (read(reply, record)) {
      records.push_back(std::move(record));
      return;
    }
  }
  // Siblings of another name are stepped over, not taken as the end: album, note, album gives two
  // albums. A fresh record for each element keeps fields from leaking into the next one.
  for (const net::XmlElement* element = FindXmlElementDeep(reply, name); element != nullptr;
       element = element->NextElement()) {
    Record record;
    if (element->Name().LocalPart() == name && read(*element, record)) {
      records.push_back(std::move(record));
    }
  }
}

}  // namespace

void ReadAlbumsReply(const net::XmlElement& reply, std::vector<AlbumInfo>& albums) {
  ReadList(reply, "album", ReadAlbum, albums);
}

void ReadPhotosReply(const net::XmlElement& reply, std::vector<PhotoStruct>& photos) {
  ReadList(reply, "photo", ReadPhoto, photos);
}

bool ReadBlogReply(const net::XmlElement& reply, BlogStruct& blog) {
  // As in ReadList, an error root that yields nothing still gets the search for a "blog" element.
  if (reply.Name().LocalPart() == "error_response" && ReadBlog(reply, blog)) {
    return true;
  }
  const net::XmlElement* element = FindXmlElementDeep(reply, "blog");
  return element != nullptr && ReadBlog(*element, blog);
}

}  // namespace jwapi
