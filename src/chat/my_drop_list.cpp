#include "chat/my_drop_list.h"

#include <QAbstractItemView>

namespace jwtalk {

MyDropList::MyDropList(int popup_width, QWidget* parent)
    : QComboBox(parent), popup_width_(popup_width) {
  setFocusPolicy(Qt::StrongFocus);
}

void MyDropList::showPopup() {
  if (!isEnabled()) {
    return;
  }
  if (WhenDrop) WhenDrop();
  // The list's cursor starts on the current value, as QComboBox puts it.
  QComboBox::showPopup();
  // The platform style widens the pop-up to its longest entry; this list keeps its width.
  QWidget* popup = view()->window();
  if (popup != nullptr && popup != window()) {
    popup->setFixedWidth(PopupWidth());
  }
}

}  // namespace jwtalk
