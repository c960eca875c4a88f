#pragma once

#include "chat/face_set.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jwtalk {

// What the tokenizer recognises.
struct FaceToken {
  enum Kind : int { kLink = 1, kFace = 2 };
  int kind = kFace;
  std::u16string text;
  int length = 0;  // UTF-16 units
};

// One run of a scanned text: a token, or a plain run (token null).
struct FaceRun {
  int pos = 0;
  int length = 0;
  const FaceToken* token = nullptr;
};

// A character trie of the emoticon codes and the link prefixes.
class FaceTrieNode {
 public:
  // Stores the token at the end of `word`; false, keeping the first, when one is there.
  bool Insert(std::u16string_view word, const FaceToken& token);
  // The shortest token that starts at text[pos]; null when none.
  [[nodiscard]] const FaceToken* Match(std::u16string_view text, std::size_t pos) const;

 private:
  [[nodiscard]] const FaceTrieNode* Child(char16_t c) const;
  FaceTrieNode& GetOrAddChild(char16_t c);

  std::unique_ptr<FaceToken> token_;
  // Children sorted by character; few per node, so a sorted vector beats a tree.
  std::vector<std::pair<char16_t, std::unique_ptr<FaceTrieNode>>> children_;
};

// True for the characters that glue a link prefix to the word before it.
[[nodiscard]] bool IsFaceWordChar(char16_t c);

class FaceTokenizer {
 public:
  FaceTokenizer();

  // Enters every code of the set (kind 2), then the link prefixes (kind 1).
  void Build(const FaceSet& set);

  // Splits `text` into runs in text order, replacing `out`; plain runs only when `plain`.
  // A link runs from its prefix over the printable ASCII characters that follow; a prefix
  // counts only at the start or after a character that is no word character. An emoticon code
  // counts anywhere, except ":/" right after a scheme name (so that "http:/" being typed and
  // an address are left alone). The owner key changes nothing: every code comes from the one
  // trie. True when a token was found.
  bool Scan(std::u16string_view text, int owner, bool allow_links, std::vector<FaceRun>& out,
            bool plain) const;

 private:
  FaceTrieNode root_;
  // Whether the root has a child for an ASCII character: skips the trie for most positions.
  std::array<bool, 128> starts_{};
};

}  // namespace jwtalk
