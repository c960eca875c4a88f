/*
 * Prepares a folder with config and stored data for Prosody and runs the server on it as a child
 * process. The Add methods only collect entries in memory; Start() writes them out as Lua tables,
 * writes the config, launches the child and waits for its port. Entries added after Start()
 * therefore reach the disk only at the next one. Text passes through LuaString before it becomes
 * Lua code, and names through EncodeName before they become paths.
 */
#include "support/prosody_server.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace testing_support {
namespace {

// Prosody's data folder names: every byte that is not a letter or digit as %xx.
std::string EncodeName(const std::string& name) {
  std::string out;
  // The bytes are taken as unsigned because std::isalnum is undefined for negative values, which
  // UTF-8 bytes could otherwise be.
  for (const unsigned char c : name) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the percent sign, two hex digits and the terminator; a dot, for one, becomes %2e.
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

// Quotes text as a Lua string, so a"b becomes "a\"b". Line breaks are not escaped, so the text
// must be a single line.
std::string LuaString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  return out + "\"";
}

// Replaces any earlier content. The temporary stream closes at the end of its statement, so the
// file is complete before the server is launched.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

bool ProsodyServer::Available() { return !FindProgram("prosody").empty(); }

ProsodyServer::ProsodyServer(const std::filesystem::path& folder, Options options)
    : folder_(folder), options_(std::move(options)) {}

ProsodyServer::~ProsodyServer() { Stop(); }

// Must agree with data_path in the config, as the server looks for its stored data below that
// folder.
std::filesystem::path ProsodyServer::HostFolder() const {
  return folder_ / "data" / EncodeName(options_.domain);
}

// Duplicates are not checked: for a user added twice, Start() writes the same file twice and the
// later password stays.
void ProsodyServer::AddUser(const std::string& user, const std::string& password) {
  users_.emplace_back(user, password);
}

void ProsodyServer::AddRosterItem(const std::string& owner, const std::string& contact,
                                  const std::string& name, const std::string& group) {
  roster_.push_back({owner, RosterItem{contact, name, group}});
}

void ProsodyServer::AddVCard(const std::string& user, const std::string& full_name,
                             const std::string& photo_base64) {
  // The stored form of a vCard element: name, attributes, then the children in order.
  const auto element = [](const std::string& name, const std::string& inner) {
    // The inner text brings its own separators and lands in the table's numbered part: FN with
    // "Ann"; gives { ["name"] = "FN"; ["attr"] = {}; "Ann"; }.
    return "{ [\"name\"] = " + LuaString(name) + "; [\"attr\"] = {}; " + inner + " }";
  };
  // The whole file is built here and Start() writes it unchanged. The type is fixed, so the photo
  // has to be a PNG.
  vcards_.emplace_back(
      user, "return { [\"name\"] = \"vCard\"; [\"attr\"] = { [\"xmlns\"] = \"vcard-temp\"; }; " +
                element("FN", LuaString(full_name) + ";") + "; " +
                element("PHOTO", element("TYPE", "\"image/png\";") + "; " +
                                     element("BINVAL", LuaString(photo_base64) + ";") + ";") +
                "; };\n");
}

bool ProsodyServer::Start(std::chrono::milliseconds deadline) {
  if (port_ == 0) {
    port_ = FreeLoopbackPort();  // a restart serves where the first start did
  }
  // These files are written at every start, so a restart puts the added accounts, rosters and
  // vCards back to what the test set, over changes the server stored meanwhile.
  for (const auto& [user, password] : users_) {
    WriteText(HostFolder() / "accounts" / (EncodeName(user) + ".dat"),
              "return {\n\t[\"password\"] = " + LuaString(password) + ";\n};\n");
  }
  // An owner's items share one file, so they are gathered first; writing them one by one would
  // leave just the last.
  std::map<std::string, std::string> rosters;
  for (const auto& [owner, item] : roster_) {
    rosters[owner] += "\t[" + LuaString(item.contact) + "] = { [\"subscription\"] = \"both\"; " +
                      "[\"name\"] = " + LuaString(item.name) + "; [\"groups\"] = { [" +
                      LuaString(item.group) + "] = true; }; };\n";
  }
  for (const auto& [owner, items] : rosters) {
    WriteText(HostFolder() / "roster" / (EncodeName(owner) + ".dat"),
              "return {\n" + items + "};\n");
  }
  for (const auto& [user, card] : vcards_) {
    WriteText(HostFolder() / "vcard" / (EncodeName(user) + ".dat"), card);
  }

  // One flag drives the tls module, the encryption rule, the plain-login rule and the ssl block,
  // which have to agree. Without TLS, plain log-ins in the clear must be allowed.
  const bool tls = !options_.cert.empty() && options_.offer_starttls;
  std::ostringstream config;
  // The empty port lists keep the other listeners off, so that the server takes just the port
  // chosen above. The internal_plain setting matches the password field of the account files.
  config << "pidfile = " << LuaString((folder_ / "prosody.pid").string()) << "\n"
         << "data_path = " << LuaString((folder_ / "data").string()) << "\n"
         << "daemonize = false\n"
         // Tests and CI run as root; Prosody would otherwise refuse to start (or, racing with
         // its own start-up, sometimes not).
         << "run_as_root = true\n"
         << "log = { { levels = { min = \"debug\" }, to = \"file\", filename = "
         << LuaString((folder_ / "prosody.log").string()) << " } }\n"
         << "c2s_ports = { " << port_ << " }\n"
         << "c2s_interfaces = { \"127.0.0.1\" }\n"
         << "s2s_ports = { }\n"
         << "c2s_direct_tls_ports = { }\n"
         << "http_ports = { }\n"
         << "https_ports = { }\n"
         << "modules_enabled = { \"roster\"; \"saslauth\"; \"disco\"; \"ping\"; \"vcard\"; "
         << "\"presence\"; \"message\"; \"iq\"; \"offline\"" << (tls ? "; \"tls\"" : "")
         << (options_.stream_management ? "; \"smacks\"" : "") << " }\n"
         << "modules_disabled = { \"s2s\" }\n"
         << "authentication = \"internal_plain\"\n"
         << "storage = \"internal\"\n"
         << "c2s_require_encryption = " << (tls ? "true" : "false") << "\n"
         << "allow_unencrypted_plain_auth = " << (tls ? "false" : "true") << "\n";
  if (!options_.nagle) {
    config << "network_settings = { nagle = false }\n";
  }
  if (tls) {
    config << "ssl = { certificate = " << LuaString(options_.cert.string())
           << "; key = " << LuaString(options_.key.string()) << "; }\n";
  }
  // Settings after a VirtualHost or Component line belong to that host, so the global ones must
  // all be written before this point.
  config << "VirtualHost " << LuaString(options_.domain) << "\n";
  std::vector<std::string> muc_hosts = {"conference." + options_.domain};
  muc_hosts.insert(muc_hosts.end(), options_.extra_muc_hosts.begin(),
                   options_.extra_muc_hosts.end());
  for (const std::string& host : muc_hosts) {
    config << "Component " << LuaString(host) << " \"muc\"\n";
    // Applies to the component just opened, hence repeated for each group-chat host.
    if (!options_.muc_room_locking) {
      config << "  muc_room_locking = false\n";
    }
  }
  WriteText(folder_ / "prosody.cfg.lua", config.str());

  ChildProcess::Options run;
  // With -F Prosody stays in the foreground, so the child held in process_ is the server itself.
  run.argv = {"prosody", "--config", (folder_ / "prosody.cfg.lua").string(), "-F"};
  run.working_dir = folder_;
  run.log_file = folder_ / "prosody.out";
  // Call Stop() before starting again: the new child is created before the assignment drops the
  // old one, and both would want the same port.
  process_ = std::make_unique<ChildProcess>(std::move(run));
  if (!WaitForLoopbackPort(port_, deadline)) {
    // Installed but not serving is a fault of the set-up, never a reason to skip.
    ADD_FAILURE() << "prosody is installed but did not start; its log:\n" << ReadLog();
    return false;
  }
  return true;
}

// The port, the collected entries and the files stay, so a later Start() can build on them and the
// log can still be read.
void ProsodyServer::Stop() { process_.reset(); }

std::string ProsodyServer::ReadLog() const {
  std::ifstream in(folder_ / "prosody.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives the raw Lua text, not parsed; the path must be formed as in Start().
std::string ProsodyServer::ReadStoredRoster(const std::string& owner) const {
  std::ifstream in(HostFolder() / "roster" / (EncodeName(owner) + ".dat"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
