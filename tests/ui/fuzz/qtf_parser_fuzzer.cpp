// The QTF reader on arbitrary bytes: reading, layout and the writer must never crash, hang or
// allocate without bound.

#include "ui/qtf.h"
#include "ui/zoom.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives for the whole fuzzing process; never destroyed (Qt's statics go first at exit).
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  ui::SetGuiScaleForTesting(ui::GuiScale{});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  QTextDocument doc;
  ui::ParseQtf(input, doc, ui::Zoom{96, 600});
  doc.setTextWidth(300);
  (void)doc.size();
  QTextDocument encoded;
  ui::ParseQtf(ui::QtfEncode(input), encoded, ui::kZoomOneToOne);
  return 0;
}
