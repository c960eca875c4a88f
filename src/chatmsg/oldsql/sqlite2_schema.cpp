/*
 * Recovers the column names and the rowid column from the text of a CREATE TABLE statement without
 * a full SQL grammar. The text is cut into tokens, the tokens between the outer parentheses are
 * split into definitions, and each definition is read as a table constraint or as a column.
 * Keyword tests match unquoted words alone, so a quoted name that spells a keyword stays a name. A
 * failure at any of these stages yields nullopt rather than a partial schema.
 */
#include "chatmsg/oldsql/sqlite2_schema.h"

#include <cstddef>

namespace oldsql {

namespace {

// The kind keeps what the text has lost: once the quotes are gone, "primary" as a name and PRIMARY
// as a keyword differ in nothing else.
struct Token {
  enum class Kind { kWord, kQuoted, kString, kPunct };
  Kind kind;
  std::string text;  // a quoted name without its quotes
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one token without being
// decoded. The cast matters where char is signed, since such bytes would then compare as negative.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Splits the statement into words, quoted names, string literals and single punctuation
// characters; white space and both kinds of comment are dropped. Nullopt on an unterminated
// quote or comment.
std::optional<std::vector<Token>> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      // A line comment may also be ended by the end of the text, unlike a block comment, which
      // must be closed.
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) {
        return std::nullopt;
      }
      i = end + 2;
    } else if (c == '"' || c == '\'' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      std::string text;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= sql.size()) {
          return std::nullopt;
        }
        if (sql[j] == close) {
          // A doubled quote stands for itself; brackets have no escape.
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            // "a""b" gives a"b: `j` steps onto the second quote here, and the loop's own increment
            // then passes it.
            text += close;
            ++j;
            continue;
          }
          break;
        }
        text += sql[j];
      }
      tokens.push_back({c == '\'' ? Token::Kind::kString : Token::Kind::kQuoted, std::move(text)});
      i = j + 1;
    } else if (IsWordChar(c)) {
      size_t j = i;
      while (j < sql.size() && IsWordChar(sql[j])) {
        ++j;
      }
      tokens.push_back({Token::Kind::kWord, std::string(sql.substr(i, j - i))});
      i = j;
    } else {
      tokens.push_back({Token::Kind::kPunct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool IsWord(const Token& token, std::string_view word) {
  return token.kind == Token::Kind::kWord && Sqlite2NamesEqual(token.text, word);
}

bool IsPunct(const Token& token, char c) {
  return token.kind == Token::Kind::kPunct && token.text.size() == 1 && token.text[0] == c;
}

// Words that end a column's type and start its constraints.
bool StartsConstraint(const Token& token) {
  for (const char* word : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                           "COLLATE", "REFERENCES"}) {
    if (IsWord(token, word)) {
      return true;
    }
  }
  return false;
}

using TokenSpan = std::vector<Token>;

// The definitions between the outer parentheses, split at top-level commas.
std::optional<std::vector<TokenSpan>> SplitDefinitions(const std::vector<Token>& tokens,
                                                       size_t open) {
  // Starting with one span means that "()" yields a single empty definition, which the parser
  // rejects.
  std::vector<TokenSpan> definitions(1);
  int depth = 0;
  for (size_t i = open + 1; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (IsPunct(token, '(')) {
      ++depth;
    } else if (IsPunct(token, ')')) {
      // A ')' at depth 0 matches the outer '(' and ends the list; tokens after it are ignored. In
      // DECIMAL(10,2) the comma is met at depth 1, so it stays inside its column's definition.
      if (depth == 0) {
        return definitions;
      }
      --depth;
    } else if (depth == 0 && IsPunct(token, ',')) {
      definitions.emplace_back();
      continue;
    }
    definitions.back().push_back(token);
  }
  return std::nullopt;
}

// String literals count as names too, so 'id' INTEGER declares a column called id.
bool IsName(const Token& token) {
  return token.kind == Token::Kind::kWord || token.kind == Token::Kind::kQuoted ||
         token.kind == Token::Kind::kString;
}

}  // namespace

bool Sqlite2NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

std::optional<Sqlite2TableSchema> ParseSqlite2CreateTable(std::string_view sql) {
  const auto tokens = Tokenize(sql);
  if (!tokens) {
    return std::nullopt;
  }
  // CREATE [TEMP | TEMPORARY] TABLE name ( ... )
  size_t i = 0;
  if (i >= tokens->size() || !IsWord((*tokens)[i], "CREATE")) {
    return std::nullopt;
  }
  ++i;
  if (i < tokens->size() && (IsWord((*tokens)[i], "TEMP") || IsWord((*tokens)[i], "TEMPORARY"))) {
    ++i;
  }
  // The '(' must follow the name directly, which turns away CREATE TABLE t AS SELECT: it lists no
  // column definitions to read.
  if (i + 2 >= tokens->size() || !IsWord((*tokens)[i], "TABLE") || !IsName((*tokens)[i + 1]) ||
      !IsPunct((*tokens)[i + 2], '(')) {
    return std::nullopt;
  }
  const auto definitions = SplitDefinitions(*tokens, i + 2);
  if (!definitions) {
    return std::nullopt;
  }

  Sqlite2TableSchema schema;
  // Runs parallel to schema.columns: types[c] is the type of column c. Constraints must therefore
  // add to neither.
  std::vector<std::string> types;
  std::optional<std::string> table_key;  // the column of a one-column PRIMARY KEY(...) constraint
  for (const TokenSpan& definition : *definitions) {
    // Two commas in a row, or one before the closing parenthesis, leave an empty span; refusing it
    // here also makes definition[0] valid below.
    if (definition.empty()) {
      return std::nullopt;
    }
    size_t k = 0;
    if (IsWord(definition[0], "CONSTRAINT")) {
      k = 2;  // CONSTRAINT name, then the constraint itself
    }
    if (k < definition.size() &&
        (IsWord(definition[k], "PRIMARY") || IsWord(definition[k], "UNIQUE") ||
         IsWord(definition[k], "CHECK") || IsWord(definition[k], "FOREIGN"))) {
      // PRIMARY KEY ( id ) is exactly five tokens. A key over two columns is longer and cannot be
      // the rowid, so it is passed over like the other constraints.
      if (IsWord(definition[k], "PRIMARY") && definition.size() == k + 5 &&
          IsWord(definition[k + 1], "KEY") && IsPunct(definition[k + 2], '(') &&
          IsName(definition[k + 3]) && IsPunct(definition[k + 4], ')')) {
        table_key = definition[k + 3].text;
      }
      continue;
    }
    if (!IsName(definition[0])) {
      return std::nullopt;
    }
    schema.columns.push_back(definition[0].text);
    std::string type;
    size_t t = 1;
    for (; t < definition.size() && !StartsConstraint(definition[t]); ++t) {
      // Only two neighbouring words get a space between them: LONG VARCHAR keeps its space, while
      // VARCHAR ( 30 ) becomes "VARCHAR(30)".
      if (!type.empty() && definition[t].kind == Token::Kind::kWord &&
          definition[t - 1].kind == Token::Kind::kWord) {
        type += ' ';
      }
      type += definition[t].text;
    }
    types.push_back(type);
    // `t` stands at the first constraint word, and the key may come later, as in id INTEGER NOT
    // NULL PRIMARY KEY. The type must be the bare word, so INTEGER(10) does not qualify.
    for (; t + 1 < definition.size(); ++t) {
      if (IsWord(definition[t], "PRIMARY") && IsWord(definition[t + 1], "KEY") &&
          Sqlite2NamesEqual(type, "INTEGER") && schema.rowid_column < 0) {
        schema.rowid_column = static_cast<int>(schema.columns.size()) - 1;
      }
    }
  }
  if (schema.columns.empty()) {
    return std::nullopt;
  }
  // Done after the loop because the name has to be looked up among all columns and their types. A
  // key declared on a column itself takes precedence.
  if (table_key && schema.rowid_column < 0) {
    for (size_t c = 0; c < schema.columns.size(); ++c) {
      if (Sqlite2NamesEqual(schema.columns[c], *table_key) &&
          Sqlite2NamesEqual(types[c], "INTEGER")) {
        schema.rowid_column = static_cast<int>(c);
      }
    }
  }
  return schema;
}

}  // namespace oldsql
