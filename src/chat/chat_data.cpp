/*
 * Converts chat messages among three forms: the input editor's text with embedded objects, the
 * body plus param pair of a message, and calls on a history view's line builder. FromRichText
 * builds the pair through RichObjectToMarkup, FromMessage reads it back through ParseChatParam,
 * and Render walks body and parts side by side. Positions count UTF-16 units although the body is
 * kept as UTF-8, so each direction converts before it counts. SetRenderer comes first, because
 * emoticons, picture requests and links use the pointers it stores.
 */
#include "chat/chat_data.h"

#include "chat/chat_client.h"
#include "chat/chat_param.h"
#include "chat/chat_payloads.h"
#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/face_handle.h"
#include "config/user_config_manager.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/utf16.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr char16_t kObjectChar = u'\uFFF5';
constexpr char kClipTag[] = "/clip-image";
constexpr char kUserFaceTag[] = "/user-face";

// Only the text is folded, and only A to Z, so the prefix must be given in lower case: an 'H'
// (0x48) becomes 0x68 and matches 'h'.
bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') {
      c += u'a' - u'A';
    }
    if (c != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The best resource of a contact to ask for pictures: one of its client sessions, with file
// transfer when one has it, whose presence came last. The contact's other entries answer no
// request: the room presences the Client keeps as "muc" resources, and the status of the bare
// address that the web side reports, which usually comes after the sessions' own presences.
net::Jid BestResource(const Buddy& buddy) {
  const ResourceEntry* best = nullptr;
  for (const auto& [resource, entry] : buddy.resources) {
    // FromMessage sends its request only to a full address, so an entry without one is of no use;
    // when no entry passes, the empty address returned stops the request there.
    if (resource.empty() || resource.starts_with("muc") || !entry.status.jid.IsFull()) {
      continue;
    }
    if (best == nullptr || entry.status.share > best->status.share ||
        (entry.status.share == best->status.share && entry.sequence > best->sequence)) {
      best = &entry;
    }
  }
  return best != nullptr ? best->status.jid : net::Jid();
}

}  // namespace

void HyperLink::Activate() {
  // RenderText tests the scheme before it makes a link, but text is a public field and a HyperLink
  // can be built from any string, so it is tested again before anything is opened.
  if (!IsOpenableLink(ui::Utf8ToWide(text))) {
    return;
  }
  if (client != nullptr) {
    client->OpenWebPage(text);
  } else {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(text)));
  }
}

bool IsOpenableLink(const std::u16string& text) {
  return StartsWithNoCase(text, u"http://") || StartsWithNoCase(text, u"https://") ||
         StartsWithNoCase(text, u"ftp://");
}

// The format, the face owner and the renderer's pointers survive, so one renderer can take message
// after message without a new SetRenderer.
void ChatData::Clear() {
  text.clear();
  parts.clear();
}

std::string ChatData::GetParam() const {
  std::string param;
  for (const ChatPart& part : parts) {
    // Nothing but the tag's leading slash separates two parts, so a '/' inside a param would end
    // that part when ParseChatParam reads the text back.
    param += part.tag + ":" + part.param;
  }
  return param;
}

void ChatData::SetRenderer(ChatSession* session, ChatClient* client, FaceHandle* faces) {
  session_ = session;
  client_ = client;
  faces_ = faces;
}

std::u16string RichObjectToMarkup(const QVariant& value, ChatPart& part, FaceHandle* faces) {
  if (value.canConvert<FaceEx>() && value.userType() == qMetaTypeId<FaceEx>()) {
    const FaceEx face = value.value<FaceEx>();
    std::u16string code;
    // A code answered with 0 goes into the body as plain text; the cleared tag tells FromRichText
    // to record no part for it.
    if (face.GetCode(code) == 0) {
      part.tag.clear();
      return code;
    }
    part.tag = kUserFaceTag;
    part.len = 10;
    if (faces != nullptr) {
      if (const Face* entry = faces->GetSet(face.owner).Find(code)) {
        part.param = entry->user_face;
      }
    }
    return u"/user-face";
  }
  if (value.userType() == qMetaTypeId<ClipImage>()) {
    const ClipImage clip = value.value<ClipImage>();
    part.tag = kClipTag;
    part.len = 11;
    // The position is written into the param here, so the caller must have set part.pos already. A
    // clip at unit 5 gives "pos=5,len=11," and then its description, 11 being the length of
    // "/clip-image".
    part.param = "pos=" + std::to_string(part.pos) + ",len=11," + clip.GetDescription();
    part.object = value;
    return u"/clip-image";
  }
  return {};
}

void ChatData::FromRichText(const std::u16string& editor_text,
                            const std::vector<QVariant>& objects) {
  Clear();
  std::u16string out;
  std::size_t next_object = 0;
  for (char16_t c : editor_text) {
    if (c != kObjectChar) {
      out.push_back(c);
      continue;
    }
    if (next_object >= objects.size()) {
      continue;  // an object the editor did not list
    }
    ChatPart part;
    // The position counts the output with earlier placeholders written out, not the editor's text.
    // For "ab", a clip and "c", the clip stands at 2 and the "c" at 13.
    part.pos = static_cast<int>(out.size());
    const std::u16string placeholder = RichObjectToMarkup(objects[next_object++], part, faces_);
    if (!part.tag.empty()) {
      parts.push_back(std::move(part));
    }
    out += placeholder;
  }
  text = ui::WideToUtf8(out);
}

std::vector<ChatPart> ParseChatParam(const std::string& param, int body_units) {
  std::vector<ChatPart> result;
  if (param.empty() || param[0] != '/') {
    return result;
  }
  std::size_t start = 0;
  while (start < param.size()) {
    const std::size_t colon = param.find(':', start);
    if (colon == std::string::npos) {
      break;
    }
    // A part runs to the next slash, or to the end when find answers npos. In
    // "/user-face:a/clip-image:pos=2" the first colon is at 10 and the end at 12, which leaves "a"
    // as param and starts the next tag with its slash.
    const std::size_t end = std::min(param.find('/', colon + 1), param.size());
    ChatPart part;
    part.tag = param.substr(start, colon - start);
    part.param = param.substr(colon + 1, end - colon - 1);
    start = end;
    if (part.tag == kClipTag) {
      int after_pos = 0;
      part.pos = ParamInt(part.param, "pos", 0, 0, body_units, &after_pos);
      // The limit for len is what the body has left behind pos: with 20 units and pos 15 it is 5.
      part.len = ParamInt(part.param, "len", after_pos, 0, body_units - part.pos);
      ClipImage clip;
      clip.ParseDescription(part.param);
      part.object = QVariant::fromValue(clip);
    }
    result.push_back(std::move(part));
  }
  return result;
}

bool ChatData::FromMessage(const std::string& peer, const Message& message, const void* owner,
                           Conversation* conversation) {
  Clear();
  text = message.body;
  face_owner = owner;
  if (message.has_format) {
    format = ChatFormat{};
    format.face_name = message.face;
    format.bold = message.bold;
    format.italic = message.italic;
    format.loaded = true;
  } else {
    format = default_format;
  }
  // Only the sender's face and flags are shown: the reader's colour and size.
  format.ink = 0;
  format.height = 14;

  const int body_units = static_cast<int>(ui::Utf16Length(text));
  std::vector<std::string> missing;
  for (ChatPart& part : ParseChatParam(message.param, body_units)) {
    if (part.tag == kClipTag) {
      ClipImage clip = part.object.value<ClipImage>();
      const QImage picture = LoadClipImage(clip.sha1);
      if (!picture.isNull()) {
        // The size named in the param is put back after SetImage, so it holds whatever size the
        // loaded picture has.
        const int width = clip.width;
        const int height = clip.height;
        clip.SetImage(picture);
        clip.width = width;
        clip.height = height;
      } else if (IsClipName(clip.sha1)) {
        // A name that IsClipName rejects is never asked for; its part stays, without a picture.
        missing.push_back(clip.sha1);
      }
      part.object = QVariant::fromValue(clip);
    }
    parts.push_back(std::move(part));
  }

  if (!missing.empty() && client_ != nullptr) {
    net::Jid from(peer);
    // A bare address names no session to ask, so one is picked from the buddy's resources. An
    // unknown buddy gives an empty address and the message is shown without a request.
    if (from.resource().empty()) {
      const Buddy* buddy = client_->GetDataManager().GetBuddy(from.BareJid().Str());
      from = buddy != nullptr ? BestResource(*buddy) : net::Jid();
    }
    if (from.IsFull()) {
      RequestFile request;
      request.jid = from;
      request.files = missing;
      client_->PostToTalkThread(MSG_SEND_FILE_REQUEST, NewRequestFileMessageData(request));
      if (session_ != nullptr) {
        session_->RegisterClipRequest(missing, from, conversation);
      }
    }
  }
  return true;
}

void ChatData::Render(ChatLineBuilder& view, const ChatData* source) {
  const ChatData& from = source != nullptr ? *source : *this;
  const std::u16string wide = ui::Utf8ToWide(from.text);
  view.SetParagraphValue(10);
  view.SetFormat(from.format);
  // A user's setting, like the chat window's own.
  const bool faces = !(client_ != nullptr && client_->GetUserConfig().GetBool("chat.no-face"));
  std::size_t b = 0;
  for (const ChatPart& part : from.parts) {
    const std::size_t pos = std::min<std::size_t>(part.pos, wide.size());
    if (pos > b) {
      RenderText(view, from.face_owner, wide.substr(b, pos - b), faces, from.format);
    }
    if (part.tag == kClipTag) {
      view.AppendObject(MakeClipShownObject(part.object.value<ClipImage>()));
    } else {
      view.AppendObject(nullptr);
    }
    // The covered text is skipped and b never moves back, even when parts overlap or come out of
    // order. A clip at 3 with length 11 in a body of 20 prints units 0 to 2, the object, then
    // units 14 to 19.
    b = std::max(b, std::min(wide.size(), pos + static_cast<std::size_t>(std::max(part.len, 0))));
  }
  if (b < wide.size()) {
    RenderText(view, from.face_owner, wide.substr(b), faces, from.format);
  }
  view.EndParagraph(true);
  if (source == nullptr) {
    // Here from refers to this very object, so the clear has to wait until the last run is
    // written.
    Clear();
  }
}

void ChatData::RenderText(ChatLineBuilder& view, const void* /*owner*/, const std::u16string& run,
                          bool faces, const ChatFormat& /*run_format*/) {
  if (faces_ == nullptr) {
    return;
  }
  std::vector<FaceRun> runs;
  faces_->GetTokenizer().Scan(run, 0, true, runs, true);
  for (const FaceRun& piece : runs) {
    const std::u16string part = run.substr(piece.pos, piece.length);
    if (piece.token == nullptr) {
      view.AppendText(ui::WideToUtf8(part));
    } else if (piece.token->kind == FaceToken::kFace) {
      if (!faces) {
        view.AppendText(ui::WideToUtf8(part));
      } else if (const Face* face = faces_->GetBuiltinSet().Find(piece.token->text)) {
        FaceEx object;
        // Only the Face base is copied from the set; the members FaceEx adds keep their defaults.
        static_cast<Face&>(object) = *face;
        view.AppendObject(MakeFaceObject(object));
      }
    } else if (IsOpenableLink(part)) {
      view.AppendLink(std::make_unique<HyperLink>(ui::WideToUtf8(part), client_));
    } else {
      view.AppendText(ui::WideToUtf8(part));  // "file://" and "mailto://" stay text
    }
  }
}

}  // namespace jwtalk
