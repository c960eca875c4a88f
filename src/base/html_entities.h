#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace jwbase {

// Entity names grouped by length: bucket n - 1 holds, in table order, the (name, replacement)
// pairs whose name has n characters. Names compare case-sensitively.
class EntityTable {
 public:
  using Entry = std::pair<std::string, std::string>;

  explicit EntityTable(const std::vector<Entry>& rows);

  // The replacement of `name`, or null when the table has no such name.
  [[nodiscard]] const std::string* Find(const char* name, size_t length) const;
  [[nodiscard]] size_t longest_name() const { return buckets_.size(); }
  [[nodiscard]] size_t row_count() const { return row_count_; }

 private:
  std::vector<std::vector<Entry>> buckets_;
  size_t row_count_ = 0;
};

// The five XML entities, then the character entities of HTML 4.01 (nbsp decodes to a plain
// space). Built once, on first use; read-only afterwards.
[[nodiscard]] const EntityTable& HtmlEntityTable();
// The five XML entities only.
[[nodiscard]] const EntityTable& XmlEntityTable();

// Copies `text`, replacing every complete reference to a name of `table` and, when
// `decode_numeric` is set, every decimal ("&#65;") or hexadecimal ("&#x41;") character
// reference by its UTF-8 text. Anything else, including unknown names, is copied unchanged.
[[nodiscard]] std::string DecodeEntities(const char* text, size_t length, const EntityTable& table,
                                         bool decode_numeric);
[[nodiscard]] std::string DecodeHtmlEntities(const char* text, size_t length);
[[nodiscard]] std::string DecodeXmlEntities(const char* text, size_t length);
[[nodiscard]] std::string DecodeHtmlEntitiesInString(const std::string& text);

// Appends the UTF-8 form of `code_point` (1 to 4 bytes, up to 0x1FFFFF); larger values append
// nothing.
void AppendUtf8(std::string& out, unsigned long code_point);

}  // namespace jwbase
