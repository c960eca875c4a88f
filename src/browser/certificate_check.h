#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace browser {

// Whether the chain (DER certificates, leaf first) is issued, for `host_name`, by an authority
// in the PEM file `ca_file`: the one way a certificate the web engine refused is let through.
// False without a file, for a chain that does not verify and for a name it does not carry.
[[nodiscard]] bool VerifiesWithExtraCa(const std::vector<std::string>& der_chain,
                                       const std::string& host_name,
                                       const std::filesystem::path& ca_file);

}  // namespace browser
