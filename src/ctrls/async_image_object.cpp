#include "ctrls/async_image_object.h"

#include "ctrls/async_image.h"
#include "ui/rich_object.h"
#include "ui/rich_text_view.h"

#include <QPointer>
#include <QString>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace ctrls {

namespace {

constexpr char kTypeName[] = "_aic";
// The largest object the rich-text layer lays out; object text comes from feeds and messages.
constexpr int kMaxObjectPixels = 16384;
// Pictures this small sit in a line of text: placed higher and counted lower than they are.
constexpr int kSmallObject = 20;
constexpr int kSmallLift = 10;
constexpr int kTextColumn = 7;

bool ParseInt(const std::string& token, int& value) {
  const char* end = token.data() + token.size();
  const auto [ptr, error] = std::from_chars(token.data(), end, value);
  return error == std::errc() && ptr == end;
}

bool IsSmall(QSize size) {
  return size.width() <= kSmallObject && size.height() <= kSmallObject && size.height() > 1;
}

// The object of one embedded picture: owns the control until the view that shows the text
// releases it. The operations follow the embedded-control object ("ctrl_inset") apart from the
// small-picture lift.
class AsyncImageObject : public ui::RichObject {
 public:
  AsyncImageObject(const ui::RichObjectData& data, std::unique_ptr<AsyncImageCtrl> ctrl)
      : RichObject(data), ctrl_(ctrl.release()) {}
  ~AsyncImageObject() override { ReleaseCtrl(); }

  void SyncCtrl(const QRect& rect) override {
    if (!ctrl_) {
      return;
    }
    if (IsSmall(ctrl_->size())) {
      ctrl_->setGeometry(rect.adjusted(0, -kSmallLift, 0, 0));
    } else {
      ctrl_->setGeometry(rect);
    }
  }

  [[nodiscard]] QSize GetCtrlSize() const override {
    if (!ctrl_) {
      return {0, 0};
    }
    QSize size = ctrl_->GetStdSize();
    if (IsSmall(size)) {
      size.setHeight(std::max(1, size.height() - kSmallLift));
    }
    return size;
  }

  void ReleaseCtrl() override { delete ctrl_.data(); }

  // The source padded with blanks to a multiple of seven characters, then the link.
  [[nodiscard]] QString Text() const override {
    if (!ctrl_) {
      return {};
    }
    QString text = QString::fromStdString(ctrl_->GetSource());
    const qsizetype padded = (text.size() + kTextColumn - 1) / kTextColumn * kTextColumn;
    return text.leftJustified(padded, QLatin1Char(' ')) + QString::fromStdString(ctrl_->GetLink());
  }

  void AttachCtrl(QWidget* parent) override {
    if (!ctrl_ || ctrl_->parentWidget() == parent) {
      return;
    }
    ctrl_->setParent(parent);
    ctrl_->show();
    ctrl_->update();
    // A rich-text view hosts its controls on its viewport.
    QPointer<ui::RichTextView> view =
        parent != nullptr ? dynamic_cast<ui::RichTextView*>(parent->parentWidget()) : nullptr;
    if (auto* cell = dynamic_cast<ObjectSizeChangeHandler*>(parent)) {
      AsyncImageCtrl* ctrl = ctrl_.data();
      ctrl_->WhenSizeChange = [cell, ctrl] { cell->OnObjectSizeChange(*ctrl); };
    } else if (view) {
      ctrl_->WhenSizeChange = [view] {
        if (view) {
          view->Relayout();
        }
      };
    }
    if (view) {
      ctrl_->WhenClickLink = [view](const std::string& link) {
        if (view && view->WhenLink) {
          view->WhenLink(link);
        }
      };
    }
  }

 private:
  QPointer<AsyncImageCtrl> ctrl_;
};

std::shared_ptr<ui::RichObject> CreateAsyncImageObject(const ui::RichObjectData& data) {
  std::istringstream in(data.data.toStdString());
  std::vector<std::string> tokens;
  for (std::string token; tokens.size() < 6 && in >> token;) {
    tokens.push_back(token);
  }
  int width = 0;
  int height = 0;
  int mode = 0;
  if (tokens.size() < 4 || !ParseInt(tokens[0], width) || !ParseInt(tokens[1], height) ||
      !ParseInt(tokens[2], mode)) {
    return nullptr;
  }
  auto ctrl = std::make_unique<AsyncImageCtrl>();
  ctrl->SetMode(mode);
  ctrl->UpdateSize();
  ctrl->SetImageSize(std::clamp(width, 0, kMaxObjectPixels),
                     std::clamp(height, 0, kMaxObjectPixels));
  ctrl->SetSource(tokens[3]);
  if (tokens.size() > 4) {
    ctrl->SetLink(tokens[4]);
  }
  if (tokens.size() > 5) {
    // Tool tips render markup; the tip is outside text and shows as written.
    const QString tip = QString::fromStdString(tokens[5]).toHtmlEscaped();
    ctrl->setToolTip(QStringLiteral("<p>%1</p>").arg(tip));
  }
  return std::make_shared<AsyncImageObject>(data, std::move(ctrl));
}

}  // namespace

void RegisterAsyncImageCtrlType() {
  static std::once_flag once;
  std::call_once(once, [] { ui::RegisterRichObjectType(kTypeName, &CreateAsyncImageObject); });
}

}  // namespace ctrls
