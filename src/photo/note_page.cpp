#include "photo/note_page.h"

#include "net/logging.h"

#include <QUrl>
#include <QUuid>

#include <boost/regex.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

namespace jwtalk {
namespace {

// The service's placeholder picture of a video or audio: class first or alt first, the
// address in the alt text (group 1 or 2).
constexpr char kVideoPattern[] =
    R"re(<img[^>"]*?(?:(?:class="video"[^>]*?alt="[^>"]*?(http://[^>"]*?)")|(?:alt="[^>"]*?(http://[^>"]*?)"[^>]*?class="video"))([^>]*?>))re";
constexpr char kAudioPattern[] =
    R"re(<img[^>"]*?(?:(?:class="audio"[^>]*?alt="[^>"]*?(http://[^>"]*?)")|(?:alt="[^>"]*?(http://[^>"]*?)"[^>]*?class="audio"))([^>]*?>))re";

constexpr char kDocType[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

// Every match of `pattern` in `html` replaced by `player_head`, the address (group 1 or,
// without it, group 2) and `player_tail`: what one regex_replace over the whole text gives, but
// the matcher runs only where it can match. A match starts at "<img", ends at the first ">"
// after it and holds `placeholder_class` in between, so only such tags are tried, each alone.
std::optional<std::string> ReplacePlaceholders(const std::string& html, const boost::regex& pattern,
                                               std::string_view placeholder_class,
                                               const std::string& player_head,
                                               std::string_view player_tail) {
  constexpr std::string_view kPicture = "<img";
  const std::string_view text(html);
  std::string out;
  std::size_t copied = 0;
  std::size_t tag_end = 0;   // the first ">" at or after the current tag's start
  std::size_t class_at = 0;  // the first `placeholder_class` at or after it
  for (std::size_t at = text.find(kPicture); at != std::string_view::npos;
       at = text.find(kPicture, at + 1)) {
    if (tag_end < at + kPicture.size()) {
      tag_end = text.find('>', at + kPicture.size());
      if (tag_end == std::string_view::npos) {
        break;  // no tag closes any more: nothing further can match
      }
    }
    if (class_at < at) {
      class_at = text.find(placeholder_class, at);
    }
    if (class_at == std::string_view::npos) {
      break;  // no placeholder class left in the text
    }
    if (class_at + placeholder_class.size() > tag_end) {
      continue;
    }
    boost::smatch match;
    if (!boost::regex_search(html.begin() + static_cast<std::ptrdiff_t>(at), html.end(), match,
                             pattern, boost::match_default | boost::match_continuous,
                             html.begin())) {
      continue;
    }
    if (out.empty()) {
      out.reserve(html.size());
    }
    out.append(html, copied, at - copied);
    out += player_head;
    out += match[1].matched ? match.str(1) : match.str(2);
    out += player_tail;
    copied = at + static_cast<std::size_t>(match.length(0));
    at = copied - 1;
  }
  if (copied == 0) {
    return std::nullopt;  // nothing to replace: spares the caller a copy of the whole note
  }
  out.append(html, copied, std::string::npos);
  return out;
}

std::string PlayerHead(const std::string& resource_host, const char* page) {
  return "<iframe src=\"" + resource_host + page + "#";
}

std::string PlayerTail(int width, int height) {
  return "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" frameborder=\"0\"></iframe>";
}

// 32 hexadecimal digits of a new GUID; ".html", as the web engine takes a file for a page by
// its extension (it shows a ".tmp" as text).
std::string NewPageName() {
  const QUuid id = QUuid::createUuid();
  const auto word = [&](int first) {
    return static_cast<unsigned>(id.data4[first]) << 24 |
           static_cast<unsigned>(id.data4[first + 1]) << 16 |
           static_cast<unsigned>(id.data4[first + 2]) << 8 |
           static_cast<unsigned>(id.data4[first + 3]);
  };
  char name[40];
  std::snprintf(name, sizeof name, "%08X%08X%08X%08X.html", static_cast<unsigned>(id.data1),
                static_cast<unsigned>(id.data2) << 16 | id.data3, word(0), word(4));
  return name;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::string RewriteBlogHtml(const std::string& html, const std::string& resource_host) {
  try {
    static const boost::regex video(kVideoPattern);
    static const boost::regex audio(kAudioPattern);
    std::optional<std::string> videos =
        ReplacePlaceholders(html, video, "class=\"video\"",
                            PlayerHead(resource_host, "/showflash.html"), PlayerTail(405, 305));
    std::optional<std::string> audios =
        ReplacePlaceholders(videos ? *videos : html, audio, "class=\"audio\"",
                            PlayerHead(resource_host, "/showaudio.html"), PlayerTail(555, 75));
    if (audios) {
      return std::move(*audios);
    }
    return videos ? std::move(*videos) : html;
  } catch (const std::runtime_error& error) {
    // Too complex a text for the matcher: the note stays as it came.
    net::LogLine(net::LogSeverity::kWarning) << "note players not made: " << error.what();
    return {};
  }
}

std::string BuildNotePage(const std::string& note_html, const std::string& resource_host) {
  const std::string safe = SanitizeNoteHtml(note_html);
  const std::string rewritten = RewriteBlogHtml(safe, resource_host);
  const std::string& body = rewritten.empty() ? safe : rewritten;
  std::string page;
  page.reserve(body.size() + 2048);  // the note's bytes are copied once
  page += kDocType;
  page += "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>";
  page += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />";
  for (const char* sheet : {"/blog_reset.css", "/layout.css", "/blog.css"}) {
    page += "<link href=\"" + resource_host + sheet + "\" rel=\"stylesheet\" type=\"text/css\">";
  }
  page += "<script type=\"text/javascript\" src=\"" + resource_host + "/blog_reset.js\"></script>";
  page += "</head><body><div id=\"blogContent\" style=\"width:510px;\">";
  page += body;
  page += "</div><script type=\"text/javascript\">blog_reset();</script></body></html>";
  return page;
}

void SetNotePageFolder(const std::filesystem::path& folder) { Folder() = folder; }

const std::filesystem::path& NotePageFolder() { return Folder(); }

std::optional<NotePageFile> NotePageFile::Write(const std::string& page) {
  const std::filesystem::path& folder = Folder();
  if (folder.empty()) {
    net::LogLine(net::LogSeverity::kWarning) << "note page not written: no folder for it";
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  const std::filesystem::path path = folder / NewPageName();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    net::LogLine(net::LogSeverity::kWarning) << "note page not written: " << std::strerror(errno);
    return std::nullopt;
  }
  NotePageFile file(path);
  const bool written = WriteAll(fd, page);
  if (::close(fd) != 0 || !written) {
    net::LogLine(net::LogSeverity::kWarning) << "note page not written whole";
    return std::nullopt;  // the file goes with `file`
  }
  return file;
}

NotePageFile::NotePageFile(NotePageFile&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

NotePageFile& NotePageFile::operator=(NotePageFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

NotePageFile::~NotePageFile() { Remove(); }

void NotePageFile::Remove() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    path_.clear();
  }
}

std::string NotePageFile::Url() const {
  return QUrl::fromLocalFile(QString::fromStdString(path_.string())).toString().toStdString();
}

bool IsNotePageUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || !parsed.isLocalFile() || Folder().empty()) {
    return false;
  }
  const std::filesystem::path file =
      std::filesystem::path(parsed.toLocalFile().toStdString()).lexically_normal();
  return file.parent_path() == Folder().lexically_normal();
}

}  // namespace jwtalk
