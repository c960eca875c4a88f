#include "feed/html_text_parser.h"

#include "ctrls/ctrl_rich_object.h"
#include "feed/html_lengths.h"
#include "feed/table_ctrl.h"
#include "net/xml_element.h"
#include "ui/aic_data.h"
#include "ui/rich_object.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace jwtalk {

namespace {

constexpr int kDefaultFontHeight = 12;
constexpr char kPictureType[] = "_aic";
constexpr char kTableType[] = "table_ctrl";
constexpr QRgb kLinkColor = 0xff1d5aa6;  // links whose text has no colour of its own

const std::string* FindAttr(const net::XmlElement& element, std::string_view name) {
  for (const net::XmlAttr& attr : element.Attrs()) {
    if (attr.name.LocalPart() == name) {
      return &attr.value;
    }
  }
  return nullptr;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// A length in pixels that the markup gives as "px", "%" or a bare number; 0 when absent.
double PixelLength(const std::string* text) {
  LengthUnit unit = LengthUnit::kPixels;
  return ParseLength(text, unit);
}

// The installed face of that name (exact first, then without case); empty when none.
QString InstalledFace(const QString& name) {
  static const QStringList families = QFontDatabase::families();
  if (families.contains(name)) {
    return name;
  }
  for (const QString& family : families) {
    if (family.compare(name, Qt::CaseInsensitive) == 0) {
      return family;
    }
  }
  return {};
}

// The face of a "font" element; the stories' faces are Windows ones, so the fallbacks end at
// the application's own font, which carries the CJK glyphs.
QString FaceFor(const std::string& name) {
  // The installed face found for a name, remembered: every cell of every story asks for the
  // same few names, and the installed faces are read once. The last fallback is not kept: the
  // application's font can change. Names come with stories: the set is emptied when full.
  constexpr size_t kMaxNames = 64;
  thread_local std::unordered_map<std::string, QString> found;
  auto known = found.find(name);
  if (known == found.end()) {
    if (found.size() >= kMaxNames) {
      found.clear();
    }
    QString installed;
    for (const QString& face : {QString::fromStdString(name), QStringLiteral("tahoma"),
                                QStringLiteral("verdana"), QStringLiteral("arial")}) {
      installed = InstalledFace(face);
      if (!installed.isEmpty()) {
        break;
      }
    }
    known = found.emplace(name, installed).first;
  }
  return !known->second.isEmpty() ? known->second : QApplication::font().family();
}

// Text of the markup as characters: the XML reader has decoded it (bad bytes as U+FFFD);
// line feeds go.
QString Characters(const std::string& text) {
  QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  out.remove(QLatin1Char('\n'));
  return out;
}

class TableObject : public WithCtrlType {
 public:
  using WithCtrlType::WithCtrlType;

  // Across the whole cell, at the object's line.
  void SyncCtrl(const QRect& rect) override {
    if (QWidget* table = ctrl(); table != nullptr && table->parentWidget() != nullptr) {
      table->setGeometry(0, rect.top(), table->parentWidget()->width(), rect.height());
    }
  }

  void AttachCtrl(QWidget* parent) override {
    WithCtrlType::AttachCtrl(parent);
    auto* table = dynamic_cast<TableCtrl*>(ctrl());
    // A cell hosts the controls of its text itself.
    auto* cell = dynamic_cast<TdCtrl*>(parent);
    if (table != nullptr && cell != nullptr) {
      table->WhenAction = [cell, table] { cell->OnNestedTableChanged(table); };
    }
  }
};

class HtmlTextParser {
 public:
  HtmlTextParser(QTextDocument& doc, QSize available, const CellMargins& margins, int depth)
      : doc_(doc), cursor_(&doc), available_(available), margins_(margins), depth_(depth) {
    format_.chr.setFontFamilies({FaceFor("tahoma")});
    format_.chr.setProperty(QTextFormat::FontPixelSize, kDefaultFontHeight);
    format_.chr.setForeground(QColor(0, 0, 0));
    cursor_.setBlockFormat(format_.para);
    cursor_.setCharFormat(format_.chr);
  }

  HtmlBlock Run(const net::XmlChild* first) {
    ParseBlocks(first);
    Flush();
    return std::move(block_);
  }

 private:
  struct Format {
    QTextCharFormat chr;
    QTextBlockFormat para;
    bool coloured = false;  // a "font" gave the text its colour
  };

  void ParseBlocks(const net::XmlChild* node) {
    bool inline_allowed = true;
    for (; node != nullptr; node = node->NextChild()) {
      if (node->IsText()) {
        const std::string& text = node->AsText()->Text();
        if (inline_allowed && !text.empty() && text.front() != '\n') {
          block_.flags |= kHtmlText;
          pending_ += Characters(text);
          Flush();
        }
        continue;
      }
      const net::XmlElement& element = *node->AsElement();
      ApplyMargins();
      const std::string name = Lower(element.Name().LocalPart());
      if (name == "img") {
        if (inline_allowed) {
          block_.flags |= kHtmlPicture;
          ParseImg(element, available_);
        }
      } else if (name == "layer") {
        block_.flags |= kHtmlLayer;
        ParseLayer(element);
        inline_allowed = true;
      } else if (name == "font" || name == "strong" || name == "em" || name == "a") {
        block_.flags |= kHtmlInline;
        // The run goes on over the following siblings; the walk here then passes over what
        // it read (inline content is no longer allowed) up to the next table or layer.
        if (inline_allowed) {
          ParseInline(node, 0);
          inline_allowed = false;
        }
      } else if (name == "br") {
        if (inline_allowed) {
          block_.flags |= kHtmlBreak;
          NewParagraph();
        }
      } else if (name == "table") {
        block_.flags |= kHtmlTable;
        AddTable(element);
        inline_allowed = true;
      }
    }
  }

  // An inline run from `node` over its following siblings, up to an element it does not know.
  void ParseInline(const net::XmlChild* node, int level) {
    for (; node != nullptr; node = node->NextChild()) {
      if (node->IsText()) {
        pending_ += Characters(node->AsText()->Text());
        continue;
      }
      const net::XmlElement& element = *node->AsElement();
      Flush();
      saved_.push_back(format_);
      const std::string name = Lower(element.Name().LocalPart());
      bool has_children = false;
      if (name == "strong") {
        format_.chr.setFontWeight(QFont::Bold);
        has_children = true;
      } else if (name == "em") {
        format_.chr.setFontItalic(true);
        has_children = true;
      } else if (name == "font") {
        ApplyFont(element);
        has_children = true;
      } else if (name == "a") {
        if (const std::string* href = FindAttr(element, "href")) {
          format_.chr.setAnchor(true);
          format_.chr.setAnchorHref(QString::fromStdString(*href));
          // A link is drawn in the link colour unless the markup gives its text a colour.
          if (!format_.coloured) {
            format_.chr.setForeground(QColor::fromRgb(kLinkColor));
          }
        }
        has_children = true;
      } else if (name == "img") {
        ParseImg(element, QSize(0, 0));
      } else if (name == "br") {
        NewParagraph();
      } else {
        Restore();
        return;
      }
      // Deeper runs are not read; what came before them stays.
      if (has_children && level + 1 < kMaxMarkupDepth) {
        ParseInline(element.FirstChild(), level + 1);
        Flush();
      }
      Restore();
    }
  }

  void ApplyFont(const net::XmlElement& element) {
    if (const std::string* face = FindAttr(element, "face")) {
      format_.chr.setFontFamilies({FaceFor(*face)});
    }
    if (const std::string* color = FindAttr(element, "color")) {
      format_.chr.setForeground(ParseHtmlColor(*color));
      format_.coloured = true;
    }
    const double height = PixelLength(FindAttr(element, "height"));
    format_.chr.setProperty(QTextFormat::FontPixelSize, height != 0
                                                            ? std::max(1, static_cast<int>(height))
                                                            : kDefaultFontHeight);
    // The font's "width" (14 when absent) has no counterpart in Qt's fonts.
    if (const double left = PixelLength(FindAttr(element, "left-margin")); left != 0) {
      format_.para.setLeftMargin(left);
    }
    if (const double right = PixelLength(FindAttr(element, "right-margin")); right != 0) {
      format_.para.setRightMargin(right);
    }
    cursor_.setBlockFormat(format_.para);
  }

  void ApplyMargins() {
    bool changed = false;
    for (const auto& [key, value] : margins_) {
      const double pixels = PixelLength(&value);
      if (pixels == 0) {
        continue;
      }
      changed = true;
      switch (key) {
        case 1:
          format_.para.setRightMargin(pixels);
          break;
        case 2:
          format_.para.setLeftMargin(pixels);
          break;
        case 3:
          format_.para.setLineHeight(pixels, QTextBlockFormat::LineDistanceHeight);
          break;
        case 4:
          format_.para.setTopMargin(pixels);
          break;
        default:
          break;
      }
    }
    if (changed) {
      cursor_.setBlockFormat(format_.para);
    }
  }

  void ParseImg(const net::XmlElement& element, QSize available) {
    ui::AicData data;
    data.width = available.width();
    LengthUnit unit = LengthUnit::kNone;
    const double width = ParseLength(FindAttr(element, "width"), unit);
    if (unit == LengthUnit::kPixels) {
      data.width = static_cast<int>(width);
    } else if (unit == LengthUnit::kPercent) {
      data.width = static_cast<int>(width / 100 * available.width());
    }
    unit = LengthUnit::kNone;
    const double height = ParseLength(FindAttr(element, "height"), unit);
    if (unit == LengthUnit::kPixels) {
      data.height = static_cast<int>(height);
    } else if (unit == LengthUnit::kPercent) {
      data.height = static_cast<int>(height / 100 * available.height());
    }
    data.width = std::clamp(data.width, 0, kMaxMarkupLength);
    data.height = std::clamp(data.height, 0, kMaxMarkupLength);
    if (const std::string* src = FindAttr(element, "src")) {
      data.source = *src;
    }
    data.mode = LeadingMargin(FindAttr(element, "margin"));
    if (const std::string* href = FindAttr(element, "href")) {
      data.link = *href;
    }
    if (const std::string* alt = FindAttr(element, "alt")) {
      data.tip = *alt;
    }
    ui::RichObjectData object;
    object.type = kPictureType;
    object.size = QSize(data.width, data.height);
    object.zoom = ui::kZoomOneToOne;
    const std::string* ratio = FindAttr(element, "keepratio");
    object.keep_ratio = ratio != nullptr && std::atoi(ratio->c_str()) == 1;
    object.data = QByteArray::fromStdString(ui::WriteAicData(data));
    ui::InsertRichObjectCharacter(cursor_, ui::CreateRichObject(object), format_.chr);
  }

  // A picture's margin, as the "_aic" data carries it: a whole number of pixels.
  static int LeadingMargin(const std::string* text) {
    if (text == nullptr) {
      return 0;
    }
    return std::clamp(std::atoi(text->c_str()), -kMaxMarkupLength, kMaxMarkupLength);
  }

  void AddTable(const net::XmlElement& element) {
    if (depth_ + 1 >= kMaxMarkupDepth) {
      return;
    }
    const int width = LeadingLength(FindAttr(element, "width"), available_.width());
    const int height = LeadingLength(FindAttr(element, "height"), available_.height());
    auto table = std::make_unique<TableCtrl>();
    table->SetLayoutSize(width, height);
    table->SetHtmlElement(element, depth_ + 1);
    TableCtrl* made = table.get();
    ui::RichObjectData object;
    object.type = kTableType;
    object.size = table->GetStdSize();
    object.zoom = ui::kZoomOneToOne;
    ui::InsertRichObjectCharacter(cursor_, std::make_shared<TableObject>(object, table.release()),
                                  format_.chr);
    block_.tables.push_back(made);
  }

  // A one-row table of the layer's "layer..." children.
  void ParseLayer(const net::XmlElement& element) {
    std::vector<const net::XmlElement*> parts;
    for (const net::XmlElement* child = element.FirstElement(); child != nullptr;
         child = child->NextElement()) {
      if (Lower(child->Name().LocalPart()).starts_with("layer")) {
        parts.push_back(child);
      }
    }
    // Without parts there is no table to open: the rest of the cell goes on as text.
    if (parts.empty()) {
      return;
    }
    Flush();
    QTextTableFormat table_format;
    table_format.setCellSpacing(0);
    table_format.setCellPadding(0);
    table_format.setBorder(0);
    if (const double border = PixelLength(FindAttr(&element, "border")); border != 0) {
      table_format.setBorder(border);
      table_format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    }
    if (const std::string* color = FindAttr(element, "bordercolor")) {
      table_format.setBorderBrush(ParseHtmlColor(*color));
    }
    const std::string* align = FindAttr(element, "align");
    const bool align_top = align != nullptr && *align == "top";
    const std::string* bg = FindAttr(element, "bgcolor");
    QVector<QTextLength> widths;
    for (const net::XmlElement* part : parts) {
      const double width = PixelLength(FindAttr(*part, "width"));
      widths.push_back(QTextLength(QTextLength::PercentageLength, width != 0 ? width : 1));
    }
    // Relative widths as shares of the whole.
    double total = 0;
    for (const QTextLength& width : widths) {
      total += width.rawValue();
    }
    for (QTextLength& width : widths) {
      width = QTextLength(QTextLength::PercentageLength, width.rawValue() * 100 / total);
    }
    table_format.setColumnWidthConstraints(widths);
    table_format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = cursor_.insertTable(1, static_cast<int>(parts.size()), table_format);
    double top = 0;
    double bottom = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      const net::XmlElement& part = *parts[i];
      QTextTableCell cell = table->cellAt(0, static_cast<int>(i));
      QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
      if (bg != nullptr) {
        cell_format.setBackground(ParseHtmlColor(*bg));
      }
      if (const double value = PixelLength(FindAttr(part, "top")); value != 0) {
        top = value;
      }
      if (const double value = PixelLength(FindAttr(part, "bottom")); value != 0) {
        bottom = value;
      }
      cell_format.setTopPadding(top);
      cell_format.setBottomPadding(bottom);
      if (align_top) {
        cell_format.setVerticalAlignment(QTextCharFormat::AlignTop);
      }
      cell.setFormat(cell_format);
      cursor_ = cell.firstCursorPosition();
      saved_.push_back(format_);
      if (const double left = PixelLength(FindAttr(part, "left-margin")); left != 0) {
        format_.para.setLeftMargin(left);
      }
      if (const double right = PixelLength(FindAttr(part, "right-margin")); right != 0) {
        format_.para.setRightMargin(right);
      }
      cursor_.setBlockFormat(format_.para);
      const std::string* type = FindAttr(part, "type");
      const std::string kind = type != nullptr ? *type : std::string();
      if (kind == "img") {
        if (const net::XmlElement* picture = part.FirstElement()) {
          ParseImg(*picture, available_);
        }
      } else if (kind == "font" || kind == "strong" || kind == "em" || kind == "a") {
        ParseInline(part.FirstChild(), 0);
        Flush();
      }
      Restore();
    }
    cursor_ = table->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    cursor_.setBlockFormat(format_.para);
    cursor_.setCharFormat(format_.chr);
  }

  static const std::string* FindAttr(const net::XmlElement* element, std::string_view name) {
    return jwtalk::FindAttr(*element, name);
  }
  static const std::string* FindAttr(const net::XmlElement& element, std::string_view name) {
    return jwtalk::FindAttr(element, name);
  }

  void Flush() {
    if (!pending_.isEmpty()) {
      cursor_.insertText(pending_, format_.chr);
      pending_.clear();
    }
  }

  void NewParagraph() {
    Flush();
    cursor_.insertBlock(format_.para, format_.chr);
  }

  void Restore() {
    Flush();
    format_ = saved_.back();
    saved_.pop_back();
  }

  QTextDocument& doc_;
  QTextCursor cursor_;
  QSize available_;
  const CellMargins& margins_;
  int depth_;
  Format format_;
  std::vector<Format> saved_;
  QString pending_;
  HtmlBlock block_;
};

}  // namespace

HtmlBlock ParseHtmlBlock(QTextDocument& doc, const net::XmlChild* first, QSize available,
                         const CellMargins& margins, int depth) {
  doc.setDocumentMargin(0);
  doc.setUndoRedoEnabled(false);
  ui::EnsureRichObjectHandler(doc);  // while the text is empty, so that this lays out nothing
  // One edit: the text is laid out once it is whole, not after every insertion.
  QTextCursor edit(&doc);
  edit.beginEditBlock();
  HtmlBlock block = HtmlTextParser(doc, available, margins, depth).Run(first);
  edit.endEditBlock();
  return block;
}

}  // namespace jwtalk
