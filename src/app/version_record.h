#pragma once

#include <string>

namespace jwbase {
class ConfigImpl;
}  // namespace jwbase

namespace jwtalk {

inline constexpr char kProgramVersion[] = "1.127";
inline constexpr char kProgramSubVersion[] = "7";

// Reads the user's version record (INI, section "Version": "Version", "Subver", "Curversion"),
// imports "Version"/"Subver" from the older `program_record` when the user's lacks them, stores
// them as "main.version"/"main.subver" in `config`, appends kProgramVersion to the history when
// it is newer than the last entry and rewrites the record when anything changed. Answers the
// program-updated flag: true only when the history had an older last entry. Errors are silent
// (the log is not open yet). UI thread, once at start-up.
bool CheckVersionRecord(const std::string& user_record, const std::string& program_record,
                        jwbase::ConfigImpl& config);

}  // namespace jwtalk
