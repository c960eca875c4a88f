#pragma once

#include "chat/chat_format.h"
#include "chat/clip_image.h"
#include "storage/message.h"
#include "ui/rich_object.h"

#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class ChatClient;
class ChatSession;
class Conversation;
class FaceHandle;

// A clickable object of a history view: the view owns it and activates it on a click.
struct LinkBase {
  explicit LinkBase(std::string target) : text(std::move(target)) {}
  virtual ~LinkBase() = default;
  virtual void Activate() = 0;
  std::string text;
};

// A web address. Only http, https and ftp addresses are made into links (see IsOpenableLink);
// activating one opens it through the client.
struct HyperLink final : LinkBase {
  HyperLink(std::string target, ChatClient* owner) : LinkBase(std::move(target)), client(owner) {}
  void Activate() override;
  ChatClient* client;
};

// An address whose scheme the client opens: "http://", "https://" or "ftp://" (any case).
[[nodiscard]] bool IsOpenableLink(const std::u16string& text);

// Where a rendered message goes: the history view's line builder.
class ChatLineBuilder {
 public:
  virtual ~ChatLineBuilder() = default;
  // The value of the paragraph field that the view resets at each paragraph end.
  virtual void SetParagraphValue(int value) = 0;
  virtual void SetFormat(const ChatFormat& format) = 0;
  virtual void AppendText(const std::string& utf8) = 0;
  // An embedded object; null stands for an empty object (nothing visible).
  virtual void AppendObject(std::shared_ptr<ui::RichObject> object) = 0;
  virtual void AppendLink(std::unique_ptr<LinkBase> link) = 0;
  virtual void EndParagraph(bool scroll) = 0;
};

// One embedded object of a message: where its placeholder stands in the body (UTF-16 units),
// its tag ("/clip-image" or "/user-face"), its parameter and, for a clip, the ClipImage.
struct ChatPart {
  int pos = 0;
  int len = 0;
  std::string tag;
  std::string param;
  QVariant object;
};

// The content of one chat message and the shared converter between rich text and the text
// form (body plus param). The chat session owns the one renderer that every window uses.
class ChatData {
 public:
  ChatData() = default;
  virtual ~ChatData() = default;

  [[nodiscard]] virtual std::string GetText() const { return text; }
  [[nodiscard]] virtual bool IsEmpty() const { return text.empty(); }
  virtual void Clear();
  // Every part's tag, ":" and param, one after another.
  [[nodiscard]] virtual std::string GetParam() const;

  // The renderer's context, set by the chat session.
  void SetRenderer(ChatSession* session, ChatClient* client, FaceHandle* faces);
  void SetFaceOwner(const void* owner) { face_owner = owner; }

  // The input editor's content: its text as UTF-16 with U+FFF5 in place of each object, and
  // the objects' values in order.
  void FromRichText(const std::u16string& editor_text, const std::vector<QVariant>& objects);
  // A received or stored message. Positions and sizes of the param are clamped into the body
  // and into the largest picture. Clip pictures missing here are asked of `peer`. True.
  bool FromMessage(const std::string& peer, const Message& message, const void* owner,
                   Conversation* conversation);
  // Appends `source` (this content when null) as one paragraph; with a null source this
  // content is cleared afterwards.
  void Render(ChatLineBuilder& view, const ChatData* source = nullptr);
  // A run of text with its emoticon codes and links made into objects.
  void RenderText(ChatLineBuilder& view, const void* owner, const std::u16string& run, bool faces,
                  const ChatFormat& run_format);

  ChatFormat format;
  std::vector<ChatPart> parts;
  std::string text;

  ChatFormat default_format;

 private:
  const void* face_owner = nullptr;
  ChatSession* session_ = nullptr;
  ChatClient* client_ = nullptr;
  FaceHandle* faces_ = nullptr;
};

// Fills the part from an object's value and answers the placeholder that stands for it in the
// body (the code of a built-in emoticon, "/user-face", "/clip-image", else nothing).
[[nodiscard]] std::u16string RichObjectToMarkup(const QVariant& value, ChatPart& part,
                                                FaceHandle* faces);

// The parts of a param text, positions clamped into a body of `body_units` UTF-16 units.
[[nodiscard]] std::vector<ChatPart> ParseChatParam(const std::string& param, int body_units);

}  // namespace jwtalk
