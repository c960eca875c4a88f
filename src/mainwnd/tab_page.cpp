/*
 * Stacks tab pages in one grid cell of the tab control's page area, creating that grid when the
 * area has none yet.
 */
#include "mainwnd/tab_page.h"

#include <QGridLayout>

namespace jwtalk {

void AddTabPage(ctrls::TabsCtrl& tabs, ctrls::TabsBase::Tab& tab, QWidget& page) {
  QWidget& area = tabs.page_area();
  auto* grid = dynamic_cast<QGridLayout*>(area.layout());
  if (grid == nullptr) {
    grid = new QGridLayout(&area);
    grid->setContentsMargins(0, 0, 0, 0);
  }
  page.setParent(&area);
  grid->addWidget(&page, 0, 0);
  tab.page = &page;
  page.setVisible(tabs.current() == &tab);
}

}  // namespace jwtalk
