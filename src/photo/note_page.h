#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace jwtalk {

// The note's HTML with only text, table, link and picture elements left: a[href] and
// img[src|class|alt] keep their attributes (href and src only with an http or https address),
// every other attribute goes, and script, style, iframe, object and embed go with their
// content; form, meta, link and base tags go, their text stays. Comments go.
[[nodiscard]] std::string SanitizeNoteHtml(const std::string& html);

// Turns the service's video and audio placeholders (pictures of class "video" or "audio" whose
// alt text holds an http address) into the players of `resource_host`. Empty when the
// expression library gives up on the text.
[[nodiscard]] std::string RewriteBlogHtml(const std::string& html,
                                          const std::string& resource_host);

// The whole XHTML page around the note: the resource host's style sheets and script, the
// sanitised and rewritten note (sanitised only when the rewrite gave up) in its 510 pixel box.
[[nodiscard]] std::string BuildNotePage(const std::string& note_html,
                                        const std::string& resource_host);

// The folder note pages are written to ("notes" in the program's own temporary folder); set
// once at start-up. Empty until then: no page can be written.
void SetNotePageFolder(const std::filesystem::path& folder);
[[nodiscard]] const std::filesystem::path& NotePageFolder();

// One note page on disk, readable by this user alone, under a name of 32 hexadecimal digits
// and ".html"; removed with the object.
class NotePageFile {
 public:
  // Writes `page` into a new file of NotePageFolder(); nullopt (logged) when it cannot.
  [[nodiscard]] static std::optional<NotePageFile> Write(const std::string& page);

  NotePageFile(NotePageFile&& other) noexcept;
  NotePageFile& operator=(NotePageFile&& other) noexcept;
  NotePageFile(const NotePageFile&) = delete;
  NotePageFile& operator=(const NotePageFile&) = delete;
  ~NotePageFile();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The file's address for the browser.
  [[nodiscard]] std::string Url() const;

 private:
  explicit NotePageFile(std::filesystem::path path) : path_(std::move(path)) {}
  void Remove();

  std::filesystem::path path_;
};

// True for an address the note views may show: a file of the note folder.
[[nodiscard]] bool IsNotePageUrl(const std::string& url);

}  // namespace jwtalk
