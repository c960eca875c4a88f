#include "ctrls/async_image_object.h"

#include "ctrls/async_image.h"
#include "ctrls/ctrl_rich_object.h"
#include "ui/aic_data.h"
#include "ui/rich_object.h"
#include "ui/rich_text_view.h"

#include <QPointer>
#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ctrls {

namespace {

constexpr char kTypeName[] = "_aic";
// The largest object the rich-text layer lays out; object text comes from feeds and messages.
constexpr int kMaxObjectPixels = 16384;
// Pictures this small sit in a line of text: placed higher and counted lower than they are.
constexpr int kSmallObject = 20;
constexpr int kSmallLift = 10;
constexpr int kTextColumn = 7;

bool IsSmall(QSize size) {
  return size.width() <= kSmallObject && size.height() <= kSmallObject && size.height() > 1;
}

// The object of one embedded picture: the embedded-control object, with small pictures lifted
// into the line of text, the picture's link and size changes reported to the view (or to the
// cell that hosts and lays out its pictures itself), and its source and link as its text.
class AsyncImageObject : public jwtalk::WithCtrlType {
 public:
  AsyncImageObject(const ui::RichObjectData& data, std::unique_ptr<AsyncImageCtrl> ctrl)
      : WithCtrlType(data, ctrl.get()), ctrl_(ctrl.release()) {}

  void SyncCtrl(const QRect& rect) override {
    if (ctrl_ && IsSmall(ctrl_->size())) {
      WithCtrlType::SyncCtrl(rect.adjusted(0, -kSmallLift, 0, 0));
    } else {
      WithCtrlType::SyncCtrl(rect);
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
    WithCtrlType::AttachCtrl(parent);
    if (auto* host = dynamic_cast<EmbeddedCtrlHost*>(parent)) {
      // The picture is the host's child: it never outlives the host.
      AsyncImageCtrl* ctrl = ctrl_.data();
      ctrl_->WhenSizeChange = [host, ctrl] { host->OnObjectSizeChange(*ctrl); };
      ctrl_->WhenClickLink = [host](const std::string& link) { host->OnObjectLink(link); };
      return;
    }
    // A rich-text view hosts its controls on its viewport.
    QPointer<ui::RichTextView> view =
        parent != nullptr ? dynamic_cast<ui::RichTextView*>(parent->parentWidget()) : nullptr;
    if (view) {
      ctrl_->WhenSizeChange = [view] {
        if (view) {
          view->Relayout();
        }
      };
      ctrl_->WhenClickLink = [view](const std::string& link) {
        if (view && view->WhenLink) {
          view->WhenLink(link);
        }
      };
    }
  }

 private:
  QPointer<AsyncImageCtrl> ctrl_;  // the base's control, as the picture it is
};

std::shared_ptr<ui::RichObject> CreateAsyncImageObject(const ui::RichObjectData& data) {
  const std::optional<ui::AicData> fields = ui::ReadAicData(data.data.toStdString());
  if (!fields) {
    return nullptr;
  }
  auto ctrl = std::make_unique<AsyncImageCtrl>();
  ctrl->SetMode(fields->mode);
  ctrl->UpdateSize();
  ctrl->SetImageSize(std::clamp(fields->width, 0, kMaxObjectPixels),
                     std::clamp(fields->height, 0, kMaxObjectPixels));
  ctrl->SetSource(fields->source);
  ctrl->SetLink(fields->link);
  if (!fields->tip.empty()) {
    // Tool tips render markup; the tip is outside text and shows as written.
    const QString tip = QString::fromStdString(fields->tip).toHtmlEscaped();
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
