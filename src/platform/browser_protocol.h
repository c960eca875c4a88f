#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The environment variable in which the program names, for the hosts it starts, the folder of
// its own pages (the notes it writes) that a host may show; unset: none.
inline constexpr char kPageFolderVariable[] = "ZARN_PAGE_FOLDER";

// The window-message protocol between the browser control in the client and the browser host
// program: the numbers, codes and texts both ends speak. Both ends link this one definition.

// Posted messages (wParam and lParam as 32-bit words).
inline constexpr uint32_t WM_BROWSER_HELLO = 0x500;
inline constexpr uint32_t WM_BROWSER_MOVE = 0x501;
inline constexpr uint32_t WM_BROWSER_CLOSE = 0x502;
inline constexpr uint32_t WM_BROWSER_BACK = 0x503;
inline constexpr uint32_t WM_BROWSER_FORWARD = 0x504;
inline constexpr uint32_t WM_BROWSER_STOP = 0x505;
inline constexpr uint32_t WM_BROWSER_REFRESH = 0x506;
inline constexpr uint32_t WM_BROWSER_COMMANDSTATE = 0x507;
inline constexpr uint32_t WM_BROWSER_GETFLASHRECT = 0x508;
inline constexpr uint32_t WM_BROWSER_FLASHRECT = 0x509;
inline constexpr uint32_t WM_BROWSER_NAVIGATING = 0x50A;
inline constexpr uint32_t WM_BROWSER_SETMODE = 0x50B;
inline constexpr uint32_t WM_BROWSER_SETHOSTFLAGS = 0x50C;
inline constexpr uint32_t WM_BROWSER_GETBODYSIZE = 0x50D;
inline constexpr uint32_t WM_BROWSER_BODYSIZE = 0x50E;
inline constexpr uint32_t WM_BROWSER_SETSCROLL = 0x50F;
inline constexpr uint32_t WM_BROWSER_GETCOOKIE = 0x510;
inline constexpr uint32_t WM_BROWSER_GETGAMEURL = 0x511;
inline constexpr uint32_t WM_BROWSER_MUTE = 0x512;
// wParam 1 keeps the popup above other windows, 0 lets it go (the video story's "Top").
inline constexpr uint32_t WM_BROWSER_TOPMOST = 0x513;
inline constexpr uint32_t WM_BROWSER_FLASHTOPMOST = 0x600;

// The system command the popup relays to its owner instead of closing itself.
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t SC_CLOSE = 0xF060;

// WM_COPYDATA codes (wParam): commands to the host, then reports to the control.
enum BrowserCode : uint32_t {
  BROWSER_NAVIGATE = 1,
  BROWSER_SET_COOKIE = 2,
  BROWSER_TITLE = 3,
  BROWSER_NAVIGATE_ERROR = 4,
  BROWSER_FAVICON = 5,
  BROWSER_DOCUMENT_COMPLETE = 6,
  BROWSER_NEW_WINDOW = 7,
  BROWSER_NAVIGATE_COMPLETE = 8,
  BROWSER_DOCUMENT_COOKIE = 9,
  BROWSER_RESPONSE_COOKIES = 10,
  BROWSER_COOKIE_REPLY = 11,
  BROWSER_REQUEST_URL = 12,
  BROWSER_GAME_URL = 13,
};

// Bits of WM_BROWSER_SETHOSTFLAGS and WM_BROWSER_SETSCROLL.
inline constexpr uint32_t kHostFlagNo3dBorder = 1;
inline constexpr uint32_t kHostFlagNoScroll = 2;
inline constexpr uint32_t kHostFlagDialog = 4;
inline constexpr uint32_t kScrollHideHorizontal = 1;
inline constexpr uint32_t kScrollHideVertical = 2;

// WM_BROWSER_COMMANDSTATE's wParam.
inline constexpr uint32_t kCommandNavigateForward = 1;
inline constexpr uint32_t kCommandNavigateBack = 2;

// The new-window request's flags, in the bits the system's browser reported them.
inline constexpr uint32_t kNewWindowUserInitiated = 0x2;
inline constexpr uint32_t kNewWindowFirst = 0x4;

// --- Start command line -----------------------------------------------------------------------

// The host program's file name, in the folder of the client's own program.
inline constexpr char kBrowserHostProgram[] = "qxbrowser";

// The host's arguments: "/hwnd=N" (the control's window) and "/xid=X" (the X11 window the
// popup is transient for).
[[nodiscard]] std::vector<std::string> BrowserHostArguments(uint32_t control_window,
                                                            uint64_t x11_window);

// The host's environment: the web site's host name, whose http URL cookie commands set their
// cookies for, and a PEM file of an extra authority that certificates may be issued by.
inline constexpr char kBrowserWebHostVariable[] = "ZARN_BROWSER_WEB_HOST";
inline constexpr char kBrowserCaFileVariable[] = "ZARN_BROWSER_CA_FILE";

// Splits at each blank (code 32 only); empty tokens are dropped; no quoting.
[[nodiscard]] std::vector<std::string> SplitCommandLine(std::string_view text);

// The rest of the first token that begins with "/" + name + "=" (case-sensitive); empty when
// none does.
[[nodiscard]] std::string GetCommandLineValue(const std::vector<std::string>& tokens,
                                              std::string_view name);

// The leading decimal digits of an option value (leading blanks and a sign allowed): "123abc"
// gives 123. 0 when there are no digits or the number is no valid handle (negative, too large).
[[nodiscard]] uint64_t ReadHandleValue(std::string_view value);

// --- WM_BROWSER_MOVE --------------------------------------------------------------------------

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct MoveWords {
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

// wParam = left << 16 | (top & 0xFFFF), lParam = right << 16 | (bottom & 0xFFFF); each half
// is a signed 16-bit coordinate.
[[nodiscard]] MoveWords PackMove(const ScreenRect& rect);
[[nodiscard]] ScreenRect UnpackMove(uint32_t wparam, uint32_t lparam);

// --- COPYDATA records -------------------------------------------------------------------------

// The channel carries a COPYDATA record as its extra number (dwData, 4 bytes little-endian)
// followed by the text's cbData bytes.
struct CopyDataRecord {
  uint32_t extra = 0;
  std::string text;
};

[[nodiscard]] std::string EncodeCopyData(uint32_t extra, std::string_view text);
// Nullopt for a record too short to hold its extra number.
[[nodiscard]] std::optional<CopyDataRecord> DecodeCopyData(std::string_view data);

// --- Texts ------------------------------------------------------------------------------------

struct NavigateError {
  std::string url;
  std::string frame_name;
  int status = 0;
  friend bool operator==(const NavigateError&, const NavigateError&) = default;
};

// "url=" + url + "framename=" + frame + "statuscode=" + signed decimal status.
[[nodiscard]] std::string NavigateErrorText(const NavigateError& error);

// The URL runs from the fifth character to "framename=", the frame name from there to the
// following "statuscode="; a status that is not a plain decimal int gives 0. Nullopt (the
// report is dropped) without either key, or when "framename=" starts inside the first four
// characters.
[[nodiscard]] std::optional<NavigateError> ParseNavigateErrorText(std::string_view text);

// The value of the "Xeferer" cookie that a cookie command also sets: the text from eight
// characters after the start of "Xeferer" to its end (empty when the text ends sooner).
// Nullopt when the text holds no "Xeferer".
[[nodiscard]] std::optional<std::string> XefererValue(std::string_view cookie_text);
inline constexpr char kXefererName[] = "Xeferer";

}  // namespace platform
