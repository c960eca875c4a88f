#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <string>

namespace jwbase {

// Steps over a byte-order mark at the start of `in`: FF FE or FE FF (UTF-16, either order) or
// EF BB BF (UTF-8). Without a mark the stream is put back at its start. A stream shorter than
// two bytes, or of two bytes that are no mark, is left failed.
void SkipByteOrderMark(std::istream& in);

// Skips a byte-order mark, then reads `in` as XML into `tree` with boost's XML reader. Throws
// the reader's boost::property_tree::xml_parser_error on malformed input.
void ReadXmlFile(std::istream& in, boost::property_tree::ptree& tree);

// Replaces the file at `path` with `bytes` so that a failure at any point leaves the old file
// whole: the bytes go to a new file in the same folder (mode 0600), are flushed to the disk and
// only then renamed over the old one. False, with errno set, when any step fails.
[[nodiscard]] bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace jwbase
