/*
 * Finds emoticon codes and links in a text. Build enters both into one trie and marks their first
 * characters in starts_; Scan walks the text once, asks the trie at likely positions and then
 * applies the rules the trie cannot know, about word boundaries and scheme names. The runs it
 * returns point at tokens owned by the trie, so they are valid only as long as the tokenizer.
 */
#include "chat/face_tokenizer.h"

#include <algorithm>

namespace jwtalk {
namespace {

constexpr std::u16string_view kLinkPrefixes[] = {u"http://", u"https://", u"file://", u"ftp://",
                                                 u"mailto://"};
constexpr std::u16string_view kSchemeNames[] = {u"http", u"https", u"file", u"ftp", u"mailto"};

// Marks letters, digits and some signs such as "/", "@" and "_". Space, ":", "." and "-" stay out,
// so a link may follow them directly.
constexpr std::array<bool, 128> MakeWordTable() {
  std::array<bool, 128> table{};
  for (int c = 35; c <= 38; ++c) table[c] = true;
  for (int c = 47; c <= 57; ++c) table[c] = true;
  for (int c = 64; c <= 90; ++c) table[c] = true;
  for (int c = 96; c <= 122; ++c) table[c] = true;
  for (char c : {'*', '+', '=', '\\', '^', '_', '|', '~'}) table[static_cast<int>(c)] = true;
  return table;
}
constexpr std::array<bool, 128> kWordChars = MakeWordTable();

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// The text before `pos` ends in a scheme name that stands at a word start.
bool FollowsSchemeName(std::u16string_view text, std::size_t pos) {
  // For "https:/" with pos at the colon, "http" fails because the four characters before it are
  // "ttps"; "https" then matches from 0. Upper case in the text is folded, so "HTTP:/" counts as
  // well.
  for (std::u16string_view scheme : kSchemeNames) {
    if (pos < scheme.size()) {
      continue;
    }
    const std::size_t start = pos - scheme.size();
    if (!std::equal(scheme.begin(), scheme.end(), text.begin() + start,
                    [](char16_t a, char16_t b) { return a == Lower(b); })) {
      continue;
    }
    // In "xhttp:/" the name is glued to a word character, so it is no scheme and the ":/" remains
    // an emoticon.
    if (start == 0 || !IsFaceWordChar(text[start - 1])) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The range test comes first because the table covers only ASCII; other characters are never word
// characters, so a link may directly follow Chinese text.
bool IsFaceWordChar(char16_t c) { return c < 128 && kWordChars[c]; }

const FaceTrieNode* FaceTrieNode::Child(char16_t c) const {
  const auto found =
      std::lower_bound(children_.begin(), children_.end(), c,
                       [](const auto& child, char16_t key) { return child.first < key; });
  return found != children_.end() && found->first == c ? found->second.get() : nullptr;
}

// Inserting at the lower bound keeps the children sorted, which Child's binary search relies on.
// Nodes are held by pointer, so they stay in place when the vector grows.
FaceTrieNode& FaceTrieNode::GetOrAddChild(char16_t c) {
  auto found = std::lower_bound(children_.begin(), children_.end(), c,
                                [](const auto& child, char16_t key) { return child.first < key; });
  if (found == children_.end() || found->first != c) {
    found = children_.emplace(found, c, std::make_unique<FaceTrieNode>());
  }
  return *found->second;
}

bool FaceTrieNode::Insert(std::u16string_view word, const FaceToken& token) {
  FaceTrieNode* node = this;
  for (char16_t c : word) {
    node = &node->GetOrAddChild(c);
  }
  // An empty word would put a token on the node itself, which Match never looks at.
  if (node == this || node->token_) {
    return false;
  }
  node->token_ = std::make_unique<FaceToken>(token);
  return true;
}

const FaceToken* FaceTrieNode::Match(std::u16string_view text, std::size_t pos) const {
  const FaceTrieNode* node = this;
  for (std::size_t i = pos; i < text.size(); ++i) {
    node = node->Child(text[i]);
    if (node == nullptr) {
      return nullptr;
    }
    // Stops at the first token met, so a word that begins with another entered word can never be
    // found.
    if (node->token_) {
      return node->token_.get();
    }
  }
  return nullptr;
}

FaceTokenizer::FaceTokenizer() = default;

// Adds to what the trie already holds; nothing is cleared.
void FaceTokenizer::Build(const FaceSet& set) {
  const auto enter = [this](std::u16string_view word, int kind) {
    if (word.empty()) {
      return;
    }
    root_.Insert(word, FaceToken{kind, std::u16string(word), static_cast<int>(word.size())});
    if (word[0] < 128) {
      starts_[word[0]] = true;
    }
  };
  for (const std::u16string& code : set.Codes()) {
    enter(code, FaceToken::kFace);
  }
  for (std::u16string_view prefix : kLinkPrefixes) {
    enter(prefix, FaceToken::kLink);
  }
}

bool FaceTokenizer::Scan(std::u16string_view text, int /*owner*/, bool allow_links,
                         std::vector<FaceRun>& out, bool plain) const {
  out.clear();
  const std::size_t size = text.size();
  std::size_t e = 0;
  std::size_t c = 0;  // end of the last token
  bool boundary = true;
  bool found = false;
  while (e < size) {
    const char16_t ch = text[e];
    const FaceToken* token = nullptr;
    // starts_ covers only ASCII, so any other character has to ask the trie.
    if (ch >= 128 || starts_[ch]) {
      token = root_.Match(text, e);
    }
    if (token != nullptr && token->kind == FaceToken::kLink && (!allow_links || !boundary)) {
      token = nullptr;
    }
    if (token != nullptr && token->kind == FaceToken::kFace && token->text == u":/" &&
        FollowsSchemeName(text, e)) {
      token = nullptr;
    }
    if (token == nullptr) {
      // A rejected or unmatched position moves on by one character, which decides whether a link
      // may start at the next.
      boundary = !IsFaceWordChar(ch);
      ++e;
      continue;
    }
    std::size_t length = static_cast<std::size_t>(token->length);
    if (token->kind == FaceToken::kLink) {
      while (e + length < size && text[e + length] >= 33 && text[e + length] <= 126) {
        ++length;
      }
    }
    // The text since the last token goes out first, to keep the runs in order: "hi :) yo" gives a
    // plain run of 3, the code of 2 and a plain run of 3.
    if (plain && c < e) {
      out.push_back({static_cast<int>(c), static_cast<int>(e - c), nullptr});
    }
    out.push_back({static_cast<int>(e), static_cast<int>(length), token});
    // Jumping past the whole token keeps its inside from matching: "3:)" is one emoticon and its
    // ":)" is not seen.
    e += length;
    c = e;
    // A link may start right after a token, even one that ends in a word character.
    boundary = true;
    found = true;
  }
  if (plain && c < e) {
    out.push_back({static_cast<int>(c), static_cast<int>(e - c), nullptr});
  }
  return found;
}

}  // namespace jwtalk
