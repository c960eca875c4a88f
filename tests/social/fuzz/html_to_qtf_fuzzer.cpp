// Arbitrary HTML fragments through the conversion to QTF: no crash, a failed parse writes
// nothing, and what is written reads back through the QTF reader without an error line and
// draws no link whose scheme is other than http or https.
#include "social/qtf_escape.h"
#include "ui/qtf.h"
#include "ui/zoom.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

bool IsWebLink(const QString& href) {
  return href.startsWith("http://", Qt::CaseInsensitive) ||
         href.startsWith("https://", Qt::CaseInsensitive);
}

// The first link of the document whose target is not a web address; empty when there is none.
QString ForeignLink(const QTextDocument& doc) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QString href = it.fragment().charFormat().anchorHref();
      if (!href.isEmpty() && !IsWebLink(href)) {
        return href;
      }
    }
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives for the whole fuzzing process; never destroyed (Qt's statics go first at exit).
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  ui::SetGuiScaleForTesting(ui::GuiScale{});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const jwtalk::QtfEscape escape;
  std::ostringstream out;
  if (!escape.HtmlToQtf(reinterpret_cast<const char*>(data), size, out)) {
    if (!out.str().empty()) {
      std::abort();
    }
    return 0;
  }
  const std::string qtf = out.str();
  QTextDocument doc;
  const ui::QtfReadResult read = ui::ParseQtf(qtf, doc, ui::kZoomOneToOne);
  if (!read.ok) {
    std::fprintf(stderr, "QTF error \"%s\" in: %s\n", read.error.c_str(), qtf.c_str());
    std::abort();
  }
  if (const QString link = ForeignLink(doc); !link.isEmpty()) {
    std::fprintf(stderr, "link to \"%s\" in: %s\n", link.toUtf8().constData(), qtf.c_str());
    std::abort();
  }
  return 0;
}
