/*
 * Logs the XML stream of both directions, one tag or text per line, indented by nesting and with
 * secrets replaced. OnInput and OnOutput append their bytes to the buffer of their own direction,
 * and Print logs the complete pieces and keeps the unfinished rest. The mask and body flags also
 * live in the direction, so they still hold when a text arrives in a later chunk than its tag.
 * Reset drops all of this state.
 */
#include "talk/debug_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace jwtalk {

namespace {

constexpr std::string_view kRemoved = "## TEXT REMOVED ##";
// The session ticket: a "ticket" attribute under any namespace prefix, as the log-in reads it.
constexpr std::string_view kTicketAttr = ":ticket=";
constexpr int kFirstIndent = 3;
constexpr int kIndentStep = 2;

bool StartsWithName(std::string_view tag, std::string_view name) {
  // "<name" followed by white space, ">" or "/": a tag of that element, not of "<names".
  if (tag.substr(0, name.size()) != name || tag.size() == name.size()) {
    return false;
  }
  const char next = tag[name.size()];
  // The cast keeps bytes from 0x80 up from turning negative where char is signed and passing as
  // white space.
  return static_cast<unsigned char>(next) < '!' || next == '>' || next == '/';
}

// Tags whose following text carries a secret.
bool MasksNextText(std::string_view tag) {
  // The sixth character must be white space, so "<auth mechanism=...>" matches and "<authenticate
  // ...>" does not.
  if (tag.size() > 5 && tag.substr(0, 5) == "<auth" && static_cast<unsigned char>(tag[5]) < '!' &&
      tag.find("mechanism") != std::string_view::npos) {
    return true;
  }
  return tag.substr(0, 11) == "<sessionkey" || StartsWithName(tag, "<response") ||
         StartsWithName(tag, "<password");
}

std::string TimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    return "[time error]";
  }
  std::array<char, 32> text{};
  const int len =
      std::snprintf(text.data(), text.size(), "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return len > 0 ? std::string(text.data()) : std::string("[time error]");
}

void WriteLine(int indent, std::string_view text,
               net::LogSeverity severity = net::LogSeverity::kInfo) {
  // A chunk that starts with closing tags would indent below 0: those lines start at the margin.
  net::LogLine(severity) << std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ') << text;
}

}  // namespace

void DebugLog::Reset() {
  input_ = Direction{};
  output_ = Direction{};
}

void DebugLog::OnInput(const char* bytes, int len) {
  if (len > 0) {
    input_.buffer.append(bytes, static_cast<std::size_t>(len));
  }
  Print(input_, "RECV <<<<<<<<<<<<<<<<<<<<<<<<<");
}

void DebugLog::OnOutput(const char* bytes, int len) {
  if (len > 0) {
    output_.buffer.append(bytes, static_cast<std::size_t>(len));
  }
  Print(output_, "SEND >>>>>>>>>>>>>>>>>>>>>>>>>");
}

void DebugLog::Print(Direction& direction, const char* header) {
  // The view, and the tags and texts cut from it, point into the buffer, so the buffer may be
  // shortened only after the loop.
  const std::string_view buffer = direction.buffer;
  if (buffer.empty()) {
    return;
  }
  net::LogLine(net::LogSeverity::kInfo) << header << " : " << TimeText();
  int indent = kFirstIndent;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < buffer.size(); ++pos) {
    if (buffer[pos] == '>') {
      const std::string_view tag = buffer.substr(start, pos - start + 1);
      const bool self_closing = pos > 0 && buffer[pos - 1] == '/';
      const bool closing = tag.size() > 1 && tag[1] == '/';
      // A closing tag steps back before it is written and an opening one steps in afterwards,
      // which lines the pair up: "<a><b>hi</b></a>" is indented by 3, 5, 7, 5 and 3.
      if (!self_closing && closing) {
        indent -= kIndentStep;
      }
      WriteLine(indent, tag.find(kTicketAttr) != std::string_view::npos ? kRemoved : tag);
      if (!self_closing && !closing) {
        indent += kIndentStep;
      }
      // Only set here, never cleared, so the mask survives further tags until a text uses it up.
      if (MasksNextText(tag)) {
        direction.mask_next_text = true;
      }
      // Recomputed at each tag, so only text directly after an opening body tag is logged at the
      // verbose level.
      direction.in_body = !self_closing && StartsWithName(tag, "<body");
      start = pos + 1;
    } else if (buffer[pos] == '<' && pos > start) {
      const std::string_view text = buffer.substr(start, pos - start);
      if (direction.mask_next_text) {
        WriteLine(indent, kRemoved);
        direction.mask_next_text = false;
      } else {
        WriteLine(indent, text,
                  direction.in_body ? net::LogSeverity::kVerbose : net::LogSeverity::kInfo);
      }
      start = pos;
    }
  }
  // Drops what was logged. After "<a>he" the "he" stays, and a following "llo</a>" completes it,
  // so "hello" is logged as one text and a masked text is never written in part.
  direction.buffer.erase(0, start);
}

}  // namespace jwtalk
