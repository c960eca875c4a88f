// Arbitrary HTML fragments through the conversion to QTF: no crash, a failed parse writes
// nothing, and what is written reads back through the QTF reader without an error line, draws
// no link whose scheme is other than http or https, and every picture's data reads back with
// its source as one token and a link that is "_" or an http or https address.
#include "social/qtf_escape.h"
#include "ui/aic_data.h"
#include "ui/qtf.h"
#include "ui/rich_object.h"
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
#include <string>
#include <vector>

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

// The data of the first picture whose data does not read back as written; empty when none.
std::string BadPictureData(const QTextDocument& doc) {
  std::string bad;
  ui::ForEachRichObject(doc, [&bad](ui::RichObject& object, int) {
    if (!bad.empty() || object.data().type != "_aic") {
      return;
    }
    const std::string text = object.data().data.toStdString();
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; tokens.size() < 5 && in >> token;) {
      tokens.push_back(token);
    }
    if (!ui::ReadAicData(text) || tokens.size() < 5 ||
        (tokens[4] != "_" && !ui::IsWebLink(tokens[4]))) {
      bad = text.empty() ? std::string(" ") : text;
    }
  });
  return bad;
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
  if (const std::string bad = BadPictureData(doc); !bad.empty()) {
    std::fprintf(stderr, "picture data \"%s\" in: %s\n", bad.c_str(), qtf.c_str());
    std::abort();
  }
  return 0;
}
