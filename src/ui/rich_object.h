#pragma once

#include "ui/zoom.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextObjectInterface>

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QPainter;
class QTextCursor;
class QTextDocument;
class QWidget;

namespace ui {

// One embedded object as the text carries it: "@@type:cx&cy/ydelta" and its decoded data.
struct RichObjectData {
  std::string type;
  QSize size;               // dots, as written in the header
  int ydelta = 0;           // dots; > 0 moves the object below the baseline
  bool keep_ratio = false;  // "&" between the sizes
  QByteArray data;
  Zoom zoom = kZoomOneToOne;  // the zoom the text is read at

  [[nodiscard]] QSize ZoomedSize() const;  // pixels
};

// The live part of one embedded object: what lays it out and draws it in a QTextDocument,
// and, for objects that are controls, the four operations through which a view places the
// control over the object's laid-out rectangle. A type's factory makes one per object; the
// document holds it, so everything the object creates belongs to it and goes with it. UI thread.
class RichObject : public QTextObjectInterface {
 public:
  explicit RichObject(RichObjectData data);
  ~RichObject() override;

  [[nodiscard]] const RichObjectData& data() const { return data_; }

  // The layout size: the control's live size when it reports one (both sides non-zero), else
  // the header size at the text's zoom; a negative ydelta lifts the object by adding room below.
  QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                  const QTextFormat& format) override;

  // Draws the object into `rect` (its header size); the default draws nothing.
  virtual void Paint(QPainter& painter, const QRect& rect) const;
  // The data written back when the text is written as QTF.
  [[nodiscard]] virtual QByteArray Write() const { return data_.data; }
  // The object as plain text (a copied selection); empty by default.
  [[nodiscard]] virtual QString Text() const { return {}; }

  // The clipboard: the formats the object offers (";"-separated, "wtext" for its text as
  // UTF-16) and its data for one of them; the defaults offer nothing.
  [[nodiscard]] virtual std::string ClipFormats() const { return {}; }
  [[nodiscard]] virtual QByteArray ClipData(const std::string& /*format*/) const { return {}; }
  // Appends the object's own items to a view's context menu; the default adds none.
  virtual void Menu(QMenu& /*menu*/, QWidget* /*owner*/) const {}

  // Embedded-control operations; the defaults do nothing and report no size.
  virtual void SyncCtrl(const QRect& rect);  // view coordinates
  [[nodiscard]] virtual QSize GetCtrlSize() const;
  virtual void ReleaseCtrl();                // detach and destroy the control
  virtual void AttachCtrl(QWidget* parent);  // make the control the parent's child

 private:
  RichObjectData data_;
};

// Holder through which a document's character format carries an object.
struct RichObjectHolder {
  std::shared_ptr<RichObject> object;
  // By identity, so that Qt keeps each object's format apart and merges nothing else.
  friend bool operator==(const RichObjectHolder&, const RichObjectHolder&) = default;
};

// A registered type turns an object's data into its live object; it may answer null, which
// shows the object as an unknown one.
using RichObjectFactory = std::function<std::shared_ptr<RichObject>(const RichObjectData&)>;

// The process-wide registry of object types by name. Registering a name again replaces its
// factory. Safe from any thread (types register during static initialisation).
void RegisterRichObjectType(const std::string& name, RichObjectFactory factory);
void UnregisterRichObjectType(const std::string& name);
[[nodiscard]] RichObjectFactory FindRichObjectType(const std::string& name);

// The framework's own image types are registered from the start: "PNG", "PING" and "rawimage"
// (image file data drawn scaled to the object) and "iml" (text data "List:Image", an image of
// a named image list registered below).
using ImageListLookup = std::function<QImage(const std::string& image_name)>;
void RegisterImageList(const std::string& list_name, ImageListLookup lookup);

// The object of a registered type, or, for an unknown type (or a factory that answers null),
// a placeholder that keeps the data and draws an empty grey box of the header size.
[[nodiscard]] std::shared_ptr<RichObject> CreateRichObject(const RichObjectData& data);

// Inserts the object at the cursor as one character in `format`, and makes sure the
// document's layout knows how to lay out and draw objects.
void InsertRichObject(QTextCursor& cursor, std::shared_ptr<RichObject> object,
                      const QTextCharFormat& format);
// The same in two steps, for a writer that inserts many objects before the document is first
// laid out: asking for the layout early makes Qt lay the document out after every edit block.
void InsertRichObjectCharacter(QTextCursor& cursor, std::shared_ptr<RichObject> object,
                               const QTextCharFormat& format);
void EnsureRichObjectHandler(QTextDocument& doc);

// The object at a character format, null when the format is no object.
[[nodiscard]] std::shared_ptr<RichObject> RichObjectOf(const QTextFormat& format);

// Every object of the document with its document position, first to last (or last to first),
// table cells included.
void ForEachRichObject(const QTextDocument& doc,
                       const std::function<void(RichObject&, int position)>& visit,
                       bool last_first = false);

}  // namespace ui

Q_DECLARE_METATYPE(ui::RichObjectHolder)
