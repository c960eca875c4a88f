#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace appdata {

// One built-in emoticon: its shortcut in chat text and the face number under which the QQ
// messenger's rich-edit clipboard format ("QQ_Unicode_RichEdit_Format") carries it.
struct EmoticonShortcut {
  std::u16string_view shortcut;
  int qq_face = 0;
};
inline constexpr std::size_t kEmoticonCount = 105;
[[nodiscard]] const std::array<EmoticonShortcut, kEmoticonCount>& EmoticonShortcuts();

// The index of the emoticon that a pasted QQ face number stands for; 0 for a number that is
// not in the table.
[[nodiscard]] std::size_t EmoticonIndexOfQqFace(int qq_face);
[[nodiscard]] std::u16string_view ShortcutOfQqFace(int qq_face);

// Markers that the chat input looks for in pasted data.
namespace ClipboardMarkers {
// An element of the QQ format; the next character is its kind: 0 text, 1 picture, 2 face.
inline constexpr std::string_view kQqElementStart = "<EditElement type=\"";
inline constexpr std::string_view kQqTextStart = "0\"><![CDATA[";
inline constexpr std::string_view kQqTextEnd = "]]></EditElement>";
inline constexpr std::string_view kQqFaceEnd = "\" filepath=\"\" shortcut=\"\"></EditElement>";
inline constexpr std::string_view kQqPictureEnd = "\" shortcut=\"\"></EditElement>";
// The system's HTML clipboard format.
inline constexpr std::string_view kHtmlFragmentStart = "<!--StartFragment-->";
inline constexpr std::string_view kHtmlLineBreak = "<br>";
inline constexpr std::string_view kHtmlLocalPictureStart = "<img src=\"file:///";
}  // namespace ClipboardMarkers

// Fixed texts and names that are shown or sent as they stand (not translated).
namespace FixedTexts {
// Put into the chat input by "Recommended Zarn to him/her".
inline constexpr std::string_view kShareInvitation =
    "Zarn软件比网页版方便好用，下载地址：http://www.zarn.example/download";
// Plays a Flash video in a browser control; the video's address follows after "#".
inline constexpr std::string_view kVideoPlayerPage = "http://res.zarn.example/showflash2.html";
inline constexpr std::string_view kPromptCaption = "Zarn";
inline constexpr std::string_view kPromptWindowSkin = "window_prompt";
inline constexpr std::string_view kPromptButtonSkin = "prompt_button";
inline constexpr int kPromptMinWidth = 0;  // pixels, frame included
inline constexpr int kPromptMaxWidth = 580;
inline constexpr std::string_view kMentionPickerHint = "想用@提到谁?(最多10次)";
inline constexpr std::string_view kMentionPickerNoMatch = "没有匹配结果";
// The option that gives the browser-host program the window to attach to.
inline constexpr std::string_view kBrowserHostWindowOption = "hwnd";
// A picture source "file:///" + path is looked up inside this application-data folder.
inline constexpr std::string_view kAsyncImageAppFolder = "Zarn";
// Inside the saved-account store's folder: the head pictures of remembered accounts.
inline constexpr std::string_view kSavedAccountPictureFolder = "pic";
}  // namespace FixedTexts

// One entry of an id-text table; a null text ends the table.
struct IdText {
  int id = 0;
  const char* text = nullptr;
};

// The text of the first entry with `id` before the end entry; null when there is none.
[[nodiscard]] const char* LookupIdText(const IdText* table, int id);

}  // namespace appdata
