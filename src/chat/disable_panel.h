#pragma once

#include <QString>
#include <QWidget>

namespace jwtalk {

// A grey veil over a conversation that cannot be used, with its reason centred on it in grey
// with a one-pixel halo. It fills its parent and follows its size. UI thread.
class DisablePanel final : public QWidget {
 public:
  static constexpr int kFontHeight = 18;

  explicit DisablePanel(QWidget* parent);

  void SetMessage(const QString& message);
  [[nodiscard]] const QString& message() const { return message_; }
  // The message's top-left corner for the panel's size.
  [[nodiscard]] QPoint MessageOrigin() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] QFont MessageFont() const;

  QString message_;
};

}  // namespace jwtalk
