/*
 * Keeps the table of object factories and carries live objects inside a QTextDocument. A factory
 * found by type name builds an object, which then travels in the character format of one
 * replacement character. When Qt measures or paints that character, it calls the dispatcher
 * registered on the document's layout, which takes the object out of the format and forwards the
 * call to it. The factory table is shared by the whole process and is used under its mutex; a
 * document needs its handler before its objects can be laid out.
 */
#include "ui/rich_object.h"

#include "ui/qtf_properties.h"
#include "ui/rich_image_types.h"

#include <QAbstractTextDocumentLayout>
#include <QObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace ui {
namespace {

constexpr int kMaxObjectPixels = 16384;  // no view needs more; keeps hostile sizes bounded

std::mutex registry_mutex;
// Built on first use, so a registration that runs during static initialisation of another file
// already finds the built-in types in place.
std::map<std::string, RichObjectFactory>& Registry() {  // guarded by registry_mutex
  static std::map<std::string, RichObjectFactory> registry = BuiltInRichObjectTypes();
  return registry;
}

// An object of a type nobody registered: kept with its data, drawn as a grey box.
class UnknownRichObject : public RichObject {
 public:
  using RichObject::RichObject;

  void Paint(QPainter& painter, const QRect& rect) const override {
    if (rect.width() <= 0 || rect.height() <= 0) {
      return;
    }
    painter.save();
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the right and bottom of the rectangle it is
    // given, so a 10x10 box is drawn as 9x9 to cover exactly 10x10 pixels.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
  }
};

}  // namespace

// Dispatches Qt's calls for the one object format to the object the format holds; the
// document owns it (child object).
class RichObjectDispatcher : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit RichObjectDispatcher(QObject* parent) : QObject(parent) {}

  QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override {
    const std::shared_ptr<RichObject> object = RichObjectOf(format);
    return object ? object->intrinsicSize(doc, position, format) : QSizeF();
  }

  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                  const QTextFormat& format) override {
    if (const std::shared_ptr<RichObject> object = RichObjectOf(format)) {
      object->drawObject(painter, rect, doc, position, format);
    }
  }
};

QSize RichObjectData::ZoomedSize() const {
  return QSize(std::clamp(zoom.Length(size.width()), 0, kMaxObjectPixels),
               std::clamp(zoom.Length(size.height()), 0, kMaxObjectPixels));
}

RichObject::RichObject(RichObjectData data) : data_(std::move(data)) {}
RichObject::~RichObject() = default;

QSizeF RichObject::intrinsicSize(QTextDocument*, int, const QTextFormat&) {
  const QSize live = GetCtrlSize();
  // Both sides must be positive: a control that reports 200x0 is laid out at its header size
  // instead.
  if (live.width() > 0 && live.height() > 0) {
    return QSizeF(std::clamp(live.width(), 0, kMaxObjectPixels),
                  std::clamp(live.height(), 0, kMaxObjectPixels));
  }
  const QSize size = data_.ZoomedSize();
  // Only a negative ydelta adds room: with a zoomed size of 20x10 and a ydelta that zooms to -6
  // pixels, the lift is 6 and the layout size 20x16. A positive one clamps to 0.
  const int lift = std::clamp(-data_.zoom.Length(data_.ydelta), 0, kMaxObjectPixels);
  return QSizeF(size.width(), size.height() + lift);
}

void RichObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                            const QTextFormat&) {
  // Takes the header size rather than the size of `rect`, anchored at the top-left corner, so the
  // room added for a lift stays empty below the object.
  const QSize size = data_.ZoomedSize();
  Paint(*painter, QRect(rect.topLeft().toPoint(), size));
}

void RichObject::Paint(QPainter&, const QRect&) const {}
void RichObject::SyncCtrl(const QRect&) {}
QSize RichObject::GetCtrlSize() const { return QSize(0, 0); }
void RichObject::ReleaseCtrl() {}
void RichObject::AttachCtrl(QWidget*) {}

void RegisterRichObjectType(const std::string& name, RichObjectFactory factory) {
  std::lock_guard lock(registry_mutex);
  Registry()[name] = std::move(factory);
}

void UnregisterRichObjectType(const std::string& name) {
  std::lock_guard lock(registry_mutex);
  Registry().erase(name);
}

RichObjectFactory FindRichObjectType(const std::string& name) {
  std::lock_guard lock(registry_mutex);
  const auto found = Registry().find(name);
  // Returns a copy, which stays callable after the lock is released even if another thread
  // replaces or removes the entry. An unknown name gives an empty function, which tests false.
  return found == Registry().end() ? RichObjectFactory() : found->second;
}

std::shared_ptr<RichObject> CreateRichObject(const RichObjectData& data) {
  // Called without the lock held: a factory may itself look types up (nested tables).
  if (const RichObjectFactory factory = FindRichObjectType(data.type)) {
    if (std::shared_ptr<RichObject> object = factory(data)) {
      return object;
    }
  }
  // The placeholder inherits Write(), which gives back the data bytes unchanged.
  return std::make_shared<UnknownRichObject>(data);
}

void EnsureRichObjectHandler(QTextDocument& doc) {
  // The dispatcher child itself marks a document as set up, so repeated calls register nothing
  // twice.
  if (doc.findChild<RichObjectDispatcher*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
    doc.documentLayout()->registerHandler(kRichObjectTextFormat, new RichObjectDispatcher(&doc));
  }
}

void InsertRichObject(QTextCursor& cursor, std::shared_ptr<RichObject> object,
                      const QTextCharFormat& format) {
  EnsureRichObjectHandler(*cursor.document());
  InsertRichObjectCharacter(cursor, std::move(object), format);
}

void InsertRichObjectCharacter(QTextCursor& cursor, std::shared_ptr<RichObject> object,
                               const QTextCharFormat& format) {
  QTextCharFormat object_format = format;
  object_format.setObjectType(kRichObjectTextFormat);
  static std::atomic<int> next_id{0};
  // A fresh number makes each inserted character's format differ from its neighbour's, so Qt does
  // not join adjacent objects into one fragment. Only distinctness matters, hence the relaxed
  // order.
  object_format.setProperty(kRichObjectId, next_id.fetch_add(1, std::memory_order_relaxed));
  // The format shares ownership, so the object lives at least as long as a copy of this format
  // does.
  object_format.setProperty(kRichObjectHolder,
                            QVariant::fromValue(RichObjectHolder{std::move(object)}));
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), object_format);
}

std::shared_ptr<RichObject> RichObjectOf(const QTextFormat& format) {
  if (format.objectType() != kRichObjectTextFormat) {
    return nullptr;
  }
  // A missing property converts to a default holder, whose pointer is null.
  return format.property(kRichObjectHolder).value<RichObjectHolder>().object;
}

void ForEachRichObject(const QTextDocument& doc,
                       const std::function<void(RichObject&, int position)>& visit,
                       bool last_first) {
  // Collected before the first visit, so a callback may edit the document without upsetting the
  // iteration, and the pointers keep the objects alive. Positions are not adjusted afterwards;
  // going last to first keeps the earlier ones valid when a callback inserts or removes text at
  // its own position.
  std::vector<std::pair<std::shared_ptr<RichObject>, int>> objects;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (const std::shared_ptr<RichObject> object = RichObjectOf(fragment.charFormat())) {
        // One fragment may hold several objects of the same format only if they share it;
        // each object character is its own position.
        for (int i = 0; i < fragment.length(); ++i) {
          // A fragment at position 12 with length 3 gives positions 12, 13 and 14.
          objects.emplace_back(object, fragment.position() + i);
        }
      }
    }
  }
  if (last_first) {
    std::reverse(objects.begin(), objects.end());
  }
  for (auto& [object, position] : objects) {
    visit(*object, position);
  }
}

}  // namespace ui

#include "rich_object.moc"
