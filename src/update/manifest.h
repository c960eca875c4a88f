#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace update {

// One package an update offers.
struct UpdatePatch {
  std::string type;  // "complete" or "partial"
  std::string url;
  std::string sha1_hash;   // hexadecimal; empty when the manifest gives none
  std::string sha256;      // hexadecimal; empty when the manifest gives none
  std::uint32_t size = 0;  // bytes
};

// The updater program a manifest offers. Read, not used: the updater is shipped with the
// program, never downloaded.
struct UpdateProgram {
  std::string url;
  std::string sha1_hash;
  std::uint32_t size = 0;
};

// One "update" element of a manifest.
struct Update {
  std::string type;  // the client looks for "major"
  std::string name;
  std::string version;  // the version the update installs
  std::string utime;    // kept verbatim
  std::string detail;
  std::string detail_url;
  std::vector<UpdatePatch> patches;  // in document order
  std::string hash;                  // the manifest root's "sha1_hash"

  // The first patch of that type; an empty one (size 0) when there is none.
  [[nodiscard]] UpdatePatch FindPatch(const std::string& type) const;
};

// Reads an upgrade.xml into `updates` (appended) and `program`. False, with the reason logged,
// on an XML error, a missing required element or attribute, a size that is not an unsigned
// 32-bit number, or an unknown entity in "detail" or "detail_url"; the updates read before the
// fault stay in the list.
bool ParseUpdateManifest(const std::string& text, std::vector<Update>& updates,
                         UpdateProgram& program);

}  // namespace update
