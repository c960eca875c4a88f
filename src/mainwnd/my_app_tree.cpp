/*
 * Shows the user's applications as rows of widgets in a tree and lets each be opened at once or
 * after a delay. The downloader owns the entrances; when it signals a ready list, RebuildList
 * makes one row per entrance and gives both the same number, the item's top-level index. Rows,
 * clicks and the set-time window then find each other by that number. A delay goes from the window
 * through ApplySetTime to the row and on to its entrance, whose minutes-left signal drives the
 * row's countdown.
 */
#include "mainwnd/my_app_tree.h"

#include "appdata/app_images.h"
#include "config/stat_config.h"
#include "mainwnd/app_downloader.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/set_time_window.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace jwtalk {

namespace {

// The row images of the application list.
constexpr int kRowFrameImage = 12;   // "feed0", over every row
constexpr int kRowCursorImage = 13;  // "feed1", the selected row
constexpr int kRowHoverImage = 14;   // "feed2", the row under the mouse
constexpr int kStatName = 100175;

// The timed-start link's face: a small grey clock.
QImage ClockImage() {
  QImage image(13, 13, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before the clock is drawn.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(128, 128, 128), 1.2));
  painter.drawEllipse(QRectF(1, 1, 11, 11));
  painter.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 3.2));
  painter.drawLine(QPointF(6.5, 6.5), QPointF(9.0, 6.5));
  return image;
}

}  // namespace

// The entrance is used only while the row is built; later calls look it up by number through
// FindEntrance. The number is not known yet here: RebuildList sets it once the item exists.
MyAppItemCtrl::MyAppItemCtrl(AppDownloader& downloader, MyAppTree& tree, AppEntrance& entrance)
    : tree_(tree), downloader_(downloader) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  for (QWidget* child :
       std::initializer_list<QWidget*>{&timed_link_, &countdown_, &icon_, &name_link_}) {
    child->setParent(this);
    child->setFocusPolicy(Qt::NoFocus);
    // A press on a child goes to the child first, so the row watches its children to be selected
    // by clicks on them too.
    child->installEventFilter(this);
  }
  QPalette grey = timed_link_.palette();
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  timed_link_.setPalette(grey);
  timed_link_.SetImage(ClockImage(), 0);
  timed_link_.setToolTip(QStringLiteral("定时运行"));
  countdown_.setPalette(grey);
  countdown_.hide();

  icon_.SetMode(0);  // the picture alone: a frame would leave no room in 16 pixels
  icon_.SetImageSize(16, 16);
  icon_.SetSource(entrance.icon);
  icon_.WhenClick = [this] { OpenApp(); };

  QFont font = name_link_.font();
  font.setPixelSize(12);
  name_link_.setFont(font);
  name_link_.setText(QString::fromStdString(entrance.name));
  name_link_.WhenClick = [this] { OpenApp(); };

  // Connected before OnTimer below, so that the first count reaches this row.
  entrance.SigMinutesLeft.connect(this, &MyAppItemCtrl::OnMinutesLeft);
  if (entrance.HasTimedStart()) {
    entrance.OnTimer();  // the countdown shows at once
  }
}

void MyAppItemCtrl::OpenApp() {
  if (AppEntrance* entrance = FindEntrance()) {
    entrance->Open();
  }
}

// Zero minutes means nothing to count down. 125 minutes show as "02:05"; from 100 hours on the
// first part grows to three digits.
void MyAppItemCtrl::OnMinutesLeft(unsigned minutes) {
  if (minutes == 0) {
    countdown_.hide();
    return;
  }
  countdown_.setText(QString::asprintf("%02u:%02u", minutes / 60, minutes % 60));
  countdown_.show();
}

// A delay of zero counts as switched off, even with `on` set. The delay is kept in either case, so
// the window can offer it again, while the repeat choice changes only when a start is really set.
// For 1 hour 30 minutes the delay is 90 times kMinuteMs.
void MyAppItemCtrl::SetTimedStart(bool on, bool repeat, int hours, int minutes) {
  // Hours and minutes come checked from the window: the product stays within 32 bits.
  delay_ = (static_cast<std::uint32_t>(hours) * 60 + static_cast<std::uint32_t>(minutes)) *
           AppEntrance::kMinuteMs;
  AppEntrance* entrance = FindEntrance();
  if (delay_ != 0 && on) {
    repeat_ = repeat;
    if (entrance != nullptr) {
      entrance->SetTimedStart(delay_, repeat);
    }
    return;
  }
  if (entrance != nullptr) {
    entrance->SetTimedStart(0, false);
  }
  countdown_.hide();
}

// Returns null when no entrance carries this row's number, so callers must check.
AppEntrance* MyAppItemCtrl::FindEntrance() const {
  for (AppEntrance& entrance : downloader_.GetApps()) {
    if (entrance.node == node_) {
      return &entrance;
    }
  }
  return nullptr;
}

void MyAppItemCtrl::SelectRow() { tree_.SelectNode(node_); }

void MyAppItemCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  timed_link_.setGeometry(w - 30, 10, 30, 18);
  icon_.setGeometry(15, 10, 16, 16);
  // At least as wide as its text: "00:00" in the user's font does not fit in 30 pixels.
  const int countdown_width =
      std::max(30, countdown_.fontMetrics().horizontalAdvance(QStringLiteral("000:00")));
  countdown_.setGeometry(w - 110, 4, countdown_width, 30);
  const QFontMetrics metrics(name_link_.font());
  const int text_height = metrics.height();
  // The name ends before the countdown, however long it is.
  const int text_width =
      std::min(metrics.horizontalAdvance(name_link_.text()) + 2, std::max(0, w - 110 - 41 - 4));
  // The name is centred on a height of 36: a text 16 high starts at 10. In a row 240 wide it gets
  // at most 240 - 110 - 41 - 4 = 85 pixels, and in a row of 155 or less none.
  name_link_.setGeometry(41, (36 - text_height) / 2, text_width, text_height);
}

void MyAppItemCtrl::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect all = rect();
  const QRect back(0, 0, width(), height() - 1);
  // The row paints its own selection by comparing the tree's current index with its number.
  // Selection wins over hover, hover shows only in the active window, and the frame image is drawn
  // last so that it lies over either.
  const bool cursor =
      tree_.currentItem() != nullptr && tree_.indexOfTopLevelItem(tree_.currentItem()) == node_;
  if (cursor) {
    painter.drawImage(back, appdata::GetAppImage(kRowCursorImage));
  } else if (hover() && window()->isActiveWindow()) {
    painter.drawImage(back, appdata::GetAppImage(kRowHoverImage));
  }
  painter.drawImage(all, appdata::GetAppImage(kRowFrameImage));
}

void MyAppItemCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    SelectRow();
  }
  QWidget::mousePressEvent(event);
}

void MyAppItemCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    OpenApp();
    update();
  }
}

// The event is only observed: the child still gets its press, after the row has been selected.
// Leaving a child can mean leaving the row as well, so the hover state is worked out again.
bool MyAppItemCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    SelectRow();
  } else if (event->type() == QEvent::Leave) {
    UpdateHover();
  }
  return QWidget::eventFilter(watched, event);
}

MyAppTree::MyAppTree(MainWndClient& client, QWidget* parent)
    : TimeAccumulateUserEvent<ctrls::TreeCtrl>(parent), downloader_(client.GetAppDownloader()) {
  stat_name = QString::number(kStatName);
  WhenStat = [](const QString& key, std::uint32_t ms) {
    jwbase::StatConfig().Add(key.mid(5).toStdString(), ms);  // the store prefixes "stat."
  };
  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  setRootIsDecorated(false);
  setIndentation(0);
  NoBranch(true);
  NoFocus(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  if (downloader_ != nullptr) {
    downloader_->SigListReady.connect(this, &MyAppTree::RebuildList);
  }
  // Rows draw the selection themselves, so both the old and the new current row need a repaint;
  // updating all of them spares finding the two.
  QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this] {
    for (const auto& row : rows_) {
      row->update();
    }
  });
  RebuildList();
}

MyAppTree::~MyAppTree() {
  // Its OK handler calls back into this tree, so it goes first.
  set_time_window_.reset();
  rows_.clear();  // before the view that shows them
}

void MyAppTree::RebuildList() {
  // The view also takes charge of widgets given to setItemWidget, so the rows are deleted before
  // clear() lets go of its items. That order also means a current-item change raised by clear()
  // finds no rows to update.
  rows_.clear();
  clear();
  std::vector<AppEntrance>* apps = downloader_ != nullptr ? &downloader_->GetApps() : nullptr;
  // No downloader and an empty list both give a single placeholder item without a row widget. Its
  // text is blank once the list is ready and the waiting text until then.
  if (apps == nullptr || apps->empty()) {
    const bool ready = downloader_ != nullptr && downloader_->GetState() == AppDownloader::kReady;
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, ready ? QString() : QString::fromUtf8(kWaitingText));
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(
        0, QSize(std::max(viewport()->width(), MyAppItemCtrl::kMinWidth), MyAppItemCtrl::kHeight));
    if (WhenContentHeight) {
      WhenContentHeight();
    }
    return;
  }
  for (AppEntrance& entrance : *apps) {
    auto row = std::make_unique<MyAppItemCtrl>(*downloader_, *this, entrance);
    auto* item = new QTreeWidgetItem(this);
    // The index exists only now that the item is in the tree. Row and entrance must get the same
    // one, or FindEntrance would miss.
    const int node = indexOfTopLevelItem(item);
    row->set_node(node);
    entrance.node = node;
    row->timed_link().WhenClick = [this, node] { OpenSetTimeWindow(node); };
    setItemWidget(item, 0, row.get());
    rows_.push_back(std::move(row));
  }
  // Needs all items in place, since it sizes every one of them; the new height is reported after
  // that.
  FitRows();
  if (WhenContentHeight) {
    WhenContentHeight();
  }
}

MyAppItemCtrl* MyAppTree::FindRow(int node) const {
  for (const auto& row : rows_) {
    if (row->node() == node) {
      return row.get();
    }
  }
  return nullptr;
}

// A number outside the list has no item and leaves the selection alone.
void MyAppTree::SelectNode(int node) {
  if (QTreeWidgetItem* item = topLevelItem(node)) {
    setCurrentItem(item);
  }
}

int MyAppTree::ContentHeight() const {
  // The rows, and what the skin's frames and the view's own frame take around the viewport.
  const QMargins frames = contentsMargins();
  const QMargins margins = viewportMargins();
  // The placeholder counts as a row, so an empty list is still one row high.
  return topLevelItemCount() * MyAppItemCtrl::kHeight + 2 * frameWidth() + frames.top() +
         frames.bottom() + margins.top() + margins.bottom();
}

void MyAppTree::OpenSetTimeWindow(int node) {
  // At most one set-time window is open; asking for another closes the first, even if the row is
  // not found.
  set_time_window_.reset();
  MyAppItemCtrl* row = FindRow(node);
  if (row == nullptr) {
    return;
  }
  set_time_window_ = std::make_unique<SetTimeWindow>(window());
  SetTimeWindow& set_time = *set_time_window_;
  // Milliseconds are split into hours and minutes: 5400000 gives 1 and 30.
  const std::uint32_t delay = row->delay();
  set_time.SetValues(static_cast<int>(delay / 3600000), static_cast<int>(delay / 60000 % 60),
                     row->repeat());
  set_time.SetTimedOption(true);
  const QRect owner = window()->frameGeometry();
  set_time.setGeometry(owner.left() + (owner.width() - SetTimeWindow::kWidth) / 2,
                       owner.top() + (owner.height() - SetTimeWindow::kHeight) / 2,
                       SetTimeWindow::kWidth, SetTimeWindow::kHeight);
  // The handler keeps the row's number, not a pointer, because a rebuild may delete the row while
  // the window is open.
  set_time.WhenOk = [this, node] { ApplySetTime(node); };
  set_time.show();
}

void MyAppTree::ApplySetTime(int node) {
  // Empty once an OK has been accepted, so a further call before the window is deleted does
  // nothing.
  if (!set_time_window_) {
    return;
  }
  const SetTimeWindow& set_time = *set_time_window_;
  const std::optional<int> hours = set_time.hours();
  const std::optional<int> minutes = set_time.minutes();
  // The numbers matter only for a timed start. With the option off, a missing number is passed on
  // as 0.
  if (set_time.timed() && (!hours || !minutes)) {
    return;  // the window says which number is wrong; it stays open
  }
  if (MyAppItemCtrl* row = FindRow(node)) {
    row->SetTimedStart(set_time.timed(), set_time.repeat(), hours.value_or(0), minutes.value_or(0));
  }
  // Not at once: OK's own click handler is still running.
  set_time_window_.release()->deleteLater();
}

bool MyAppTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint && downloader_ != nullptr) {
    // The first look at the tab fetches the list, and again once it is 100 hours old.
    downloader_->Request(false);
  }
  return TimeAccumulateUserEvent<ctrls::TreeCtrl>::viewportEvent(event);
}

void MyAppTree::changeEvent(QEvent* event) {
  TimeAccumulateUserEvent<ctrls::TreeCtrl>::changeEvent(event);
  // The contents margins are part of ContentHeight, so a change in them is reported like a change
  // in the rows.
  if (event->type() == QEvent::ContentsRectChange && WhenContentHeight) {
    WhenContentHeight();
  }
}

void MyAppTree::resizeEvent(QResizeEvent* event) {
  TimeAccumulateUserEvent<ctrls::TreeCtrl>::resizeEvent(event);
  FitRows();
}

// Sizes the column and every item, the placeholder included, from the viewport's width, so it must
// run after each rebuild and resize. The final layout call applies the new hints and places the
// row widgets at once.
void MyAppTree::FitRows() {
  const QSize size(std::max(viewport()->width(), MyAppItemCtrl::kMinWidth), MyAppItemCtrl::kHeight);
  setColumnWidth(0, size.width());  // a narrow tree scrolls its rows rather than squeeze them
  for (int i = 0; i < topLevelItemCount(); ++i) {
    topLevelItem(i)->setSizeHint(0, size);
  }
  doItemsLayout();
}

}  // namespace jwtalk
