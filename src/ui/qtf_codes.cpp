// The reader's format blocks: code lists, character and paragraph codes, styles and fields.

#include "ui/qtf_reader.h"

#include <QUuid>

#include <cctype>

namespace ui::qtf {

// Entered with pos_ on the '['. Flush has to run first, because the text in pending_ was read
// under the outer format and ReadCodes is about to change format_. The copy pushed here is what
// CloseBlock puts back, so codes in the block never outlive its ']'.
void Reader::OpenBlock() {
  ++pos_;
  Flush();
  stack_.push_back(format_);
  ReadCodes();
  if (!Failed()) {
    RecordParagraphFormat();  // at the end of every block's code list
  }
}

// Flush runs while format_ is still the inner one; restoring first would give the block's last
// words the outer format. A ']' with nothing on the stack is an error, and pos_ is past it by
// then, so the message shows the text that follows.
void Reader::CloseBlock() {
  ++pos_;
  if (stack_.empty()) {
    Error("Unmatched ']'");
    return;
  }
  Flush();
  format_ = std::move(stack_.back());
  stack_.pop_back();
  FormatChanged();
}

// Each pass takes one code byte, and the two readers take the arguments after it, so "[*+150 x]"
// toggles bold, sets height 150 and leaves pos_ on the 'x'. One FormatChanged before the loop is
// enough, as nothing in the loop calls CurrentCharFormat and could cache a half-read format.
void Reader::ReadCodes() {
  FormatChanged();
  while (!Failed()) {
    if (AtEnd()) {
      Error("Unexpected end of text");
      return;
    }
    const char code = input_[pos_++];
    if (code == ' ' || code == '\n') {
      return;  // the one ending byte belongs to neither codes nor content
    }
    // Character codes get the first look; a byte is tried as a paragraph code only when
    // ReadCharCode returns false, so a byte handled in both switches would never reach the second.
    if (!ReadCharCode(code) && !ReadParaCode(code)) {
      // Unknown codes (and control bytes) are ignored.
    }
  }
}

// Returns whether the byte is a character code, not whether its argument was good: a bad argument
// goes through Error, which ends the loop in ReadCodes. The flags toggle what the outer block set,
// so '*' inside a bold block turns bold off.
bool Reader::ReadCharCode(char code) {
  CharFormat& f = format_.chr;
  switch (code) {
    case '*':
      f.bold = !f.bold;
      return true;
    case '/':
      f.italic = !f.italic;
      return true;
    case '_':
      f.underline = !f.underline;
      return true;
    case '-':
      f.strikeout = !f.strikeout;
      return true;
    case 'c':
      f.capitals = !f.capitals;
      return true;
    case 'd':
      f.dashed = !f.dashed;
      return true;
    case 'T':
      f.no_antialias = !f.no_antialias;
      return true;
    case '`':
      f.superscript = !f.superscript;
      // The two positions exclude each other. With subscript on, '`' makes superscript true and
      // subscript true && !true, which is false. Toggling superscript off again does not bring
      // subscript back.
      f.subscript = f.subscript && !f.superscript;
      return true;
    case ',':
      f.subscript = !f.subscript;
      f.superscript = f.superscript && !f.subscript;
      return true;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      static constexpr int kHeights[] = {50, 67, 84, 100, 134, 167, 200, 234, 300, 400};
      // The digit is the index: '0' gives 50 dots, '3' gives 100, the default height, and '9'
      // gives 400.
      f.height = kHeights[code - '0'];
      return true;
    }
    case '+':
      f.height = ReadNumber();
      return true;
    case '@':
      f.ink = ReadColor();
      return true;
    case '$': {
      const QColor paper = ReadColor();
      // ReadColor reports the letters 'n' and 'N' as a colour with alpha 0, which here removes a
      // paper set by an outer block.
      f.paper = paper.alpha() == 0 ? std::nullopt : std::optional<QColor>(paper);
      return true;
    }
    case 'A':
      f.face = Face::kArial;
      return true;
    case 'R':
      f.face = Face::kRoman;
      return true;
    case 'C':
      f.face = Face::kCourier;
      return true;
    case 'G':
      f.face = Face::kGui;
      return true;
    case 'S':
      return true;  // Symbol: Windows only
    case '.':
      if (!SetFaceByNumber(f, ReadNumber())) {
        Error("Invalid face number");
      }
      return true;
    case '!':
      if (const auto name = ReadDelimited('!')) {
        const QString family = ResolveFamily(*name);
        f.face = family.isEmpty() ? Face::kGui : Face::kNamed;  // unknown: the GUI font
        f.family = family;
      }
      return true;
    case '^':
      if (const auto link = ReadDelimited('^')) {
        // Two carets in a row read as an empty name, which clears a link inherited from the outer
        // block.
        f.link = *link;
      }
      return true;
    case 'I':
      (void)ReadDelimited(';');  // index entry: no visible effect
      return true;
    case '{':
      (void)ReadDelimited('}');  // charset: only UTF-8 is read
      return true;
    case '%':
      if (Peek() == '-') {
        ++pos_;
        f.language.clear();
      } else if (Peek() == '%') {
        ++pos_;
        f.language = "EN-US";
      } else {
        // Takes five bytes, or what is left near the end of the input; pos_ moves by the bytes
        // really taken, so it cannot pass the end.
        const std::string_view rest = input_.substr(pos_, 5);
        f.language = std::string(rest);
        pos_ += rest.size();
      }
      return true;
    case 's':
      ApplyStyle();
      return true;
    default:
      return false;
  }
}

// Same contract as ReadCharCode: true means the byte was a paragraph code, whatever became of its
// argument. Number arguments that are missing read as 0, so a bare 'l' resets the left margin.
bool Reader::ReadParaCode(char code) {
  ParaFormat& p = format_.para;
  switch (code) {
    case '<':
      p.align = Qt::AlignLeft;
      return true;
    case '=':
      p.align = Qt::AlignHCenter;
      return true;
    case '>':
      p.align = Qt::AlignRight;
      return true;
    case '#':
      p.align = Qt::AlignJustify;
      return true;
    case 'l':
      p.left = ReadNumber();
      return true;
    case 'r':
      p.right = ReadNumber();
      return true;
    case 'i':
      p.indent = ReadNumber();
      return true;
    case 'b':
      p.before = ReadNumber();
      return true;
    case 'a':
      p.after = ReadNumber();
      return true;
    case 'p':
      if (AtEnd()) {
        // Returning true hands control back to ReadCodes, whose own AtEnd check then reports the
        // error.
        return true;
      }
      switch (input_[pos_++]) {
        case 'h':
          p.spacing_percent = 150;
          break;
        case 'd':
          p.spacing_percent = 200;
          break;
        default:
          p.spacing_percent = 100;
          break;  // "po" and any other character
      }
      return true;
    case 'H':
      p.ruler = ReadNumber();
      return true;
    case 'h':
      p.ruler_color = ReadColor();
      return true;
    case 'L':
      p.ruler_style = ReadNumber();
      return true;
    case 'o':
      p.bullet = Bullet::kRound;
      // Overwrites an indent given earlier in the list, so in "i80o" the result is 150 while in
      // "oi80" it is 80. The 'O' codes leave the indent alone.
      p.indent = 150;
      return true;
    case 'O':
      if (AtEnd()) {
        return true;
      }
      switch (input_[pos_++]) {
        case '_':
          p.bullet = Bullet::kNone;
          break;
        case '1':
          p.bullet = Bullet::kRoundWhite;
          break;
        case '2':
          p.bullet = Bullet::kBox;
          break;
        case '3':
          p.bullet = Bullet::kBoxWhite;
          break;
        case '9':
          p.bullet = Bullet::kText;
          break;
        default:
          p.bullet = Bullet::kRound;
          break;
      }
      return true;
    case 'N': {
      p.numbering.clear();
      // Takes one character per level, eight at most. "N1a!" leaves numbering "1a", sets the
      // restart flag and moves past the '!'.
      while (p.numbering.size() < 8 && !AtEnd() &&
             std::string_view("-10aAiI").find(input_[pos_]) != std::string_view::npos) {
        p.numbering.push_back(input_[pos_++]);
      }
      // Assigned by each 'N', so one without '!' also cancels a restart inherited from an outer
      // block.
      p.restart_numbering = Peek() == '!';
      if (p.restart_numbering) {
        ++pos_;
      }
      // Dashes alone name no level in use; clearing them keeps ApplyList and ToQtBlockFormat,
      // which test numbering.empty(), from treating the paragraph as numbered.
      if (p.numbering.find_first_not_of('-') == std::string::npos) {
        p.numbering.clear();
      }
      return true;
    }
    case 'n':
      if (const auto text = ReadDelimited(';')) {
        p.before_number = *text;
      }
      return true;
    case 'm':
      if (const auto text = ReadDelimited(';')) {
        p.after_number = *text;
      }
      return true;
    case 't':
      // Without a digit nothing is consumed and the spacing stays. In "t-5" the '-' and the '5'
      // are then read as codes of their own, strikeout and a height.
      if (std::isdigit(Peek())) {
        p.tab_spacing = ReadNumber();
      }
      return true;
    case '~':
      ReadTabStop();
      return true;
    case ':':
      if (const auto label = ReadDelimited(':')) {
        p.label = *label;
      }
      return true;
    case 'P':
      p.page_break = !p.page_break;
      return true;
    case 'F':
    case 'k':
    case 'K':
    case 'Q':
      return true;  // paged output only
    case ';':
      return true;
    default:
      return false;
  }
}

// The parts come in a fixed order: alignment, filler, '>' for the right edge, position. A first
// '>' is therefore always the alignment: ">.500" is a right-aligned stop at 500, while ">>500"
// also sets from_right. "~~" empties the list, inherited stops included.
void Reader::ReadTabStop() {
  ParaFormat& p = format_.para;
  if (Peek() == '~') {
    ++pos_;
    p.tabs.clear();
    return;
  }
  TabStop stop;
  if (Peek() == '<' || Peek() == '>' || Peek() == '=') {
    stop.align = static_cast<char>(Peek());
    ++pos_;
  }
  if (Peek() == '.' || Peek() == '-' || Peek() == '_') {
    ++pos_;  // the filler: Qt's layout draws none
  }
  if (Peek() == '>') {
    stop.from_right = true;
    ++pos_;
  }
  if (const auto position = RequireNumber()) {
    stop.position = *position;
    // Stops beyond 64 are still parsed and then dropped, so the codes after them are read from the
    // right place.
    if (p.tabs.size() < 64) {
      p.tabs.push_back(stop);
    }
  }
}

// Takes a quoted name or a number. An unknown name falls back to style 0, and a number with no
// definition to a default Format. Since the format is replaced, order in the list counts: in "[*s1
// " the style discards the bold toggle, in "[s1* " bold is toggled on top of the style.
void Reader::ApplyStyle() {
  int number = 0;
  if (Peek() == '"' || Peek() == '\'') {
    const char quote = static_cast<char>(input_[pos_++]);
    const auto name = ReadDelimited(quote);
    if (!name) {
      return;
    }
    const auto found = style_numbers_.find(*name);
    number = found == style_numbers_.end() ? 0 : found->second;
  } else {
    number = ReadNumber();
  }
  const auto style = styles_.find(number);
  const Format applied = style == styles_.end() ? Format{} : style->second;
  // A style replaces the whole format but the language and the page-break flag.
  const std::string language = format_.chr.language;
  const bool page_break = format_.para.page_break;
  format_ = applied;
  format_.chr.language = language;
  format_.para.page_break = page_break;
}

// Reads "$$number,next#id:name" inside a block whose codes are the style. In "[*R+150 $$1:Title]"
// format_ is already bold Roman at 150 dots, and that is stored as style 1 and under the name
// "Title". The space matters, because inside the code list a '$' is the paper code.
void Reader::ReadStyleDefinition() {
  pos_ += 2;
  const int number = ReadNumber();
  if (Peek() == ',') {
    ++pos_;
    (void)ReadNumber();  // the next paragraph's style: an editor's business
  }
  if (Peek() == '#') {
    ++pos_;
    // Near the end of the input substr returns fewer than 32 characters, so the size test also
    // catches a cut-off id.
    const std::string_view id = input_.substr(pos_, 32);
    if (id.size() != 32 || id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      Error("Invalid UUID !");
      return;
    }
    pos_ += 32;
  }
  Format style = format_;
  // A link around the definition is no part of the style; left in, it would turn all text in that
  // style into a link.
  style.chr.link.clear();
  styles_[number] = style;
  if (Peek() == ':') {
    ++pos_;
    if (const auto name = ReadDelimited(']')) {
      style_numbers_[*name] = number;
      --pos_;  // the ']' closes the defining block
    }
  }
  if (number == 0 && !stack_.empty()) {
    // The write goes to the saved format because CloseBlock restores that one; a change to format_
    // would be lost at the ']'.
    stack_.back() = style;  // defining the default style makes it the current format
  }
}

// After "{:" each ReadDelimited consumes one part with its colon. For "{:a:b:}" they take "a" and
// "b", and the last test skips the '}', which may be missing. If the first part runs into the end
// of the input, the second is not tried.
void Reader::ReadField() {
  pos_ += 2;
  // "{:id:parameter:}": no field type is registered here, so the field is dropped.
  if (!ReadDelimited(':') || !ReadDelimited(':')) {
    return;
  }
  if (Peek() == '}') {
    ++pos_;
  }
}

}  // namespace ui::qtf
