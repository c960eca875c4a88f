#include "ui/rich_text_view.h"

#include "qt_test_app.h"
#include "support/fixtures.h"
#include "ui/rich_object.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// A control object as the control types build them: it owns its widget until the view
// releases it, and reports the widget's size as its live size.
class WidgetObject : public ui::RichObject {
 public:
  explicit WidgetObject(const ui::RichObjectData& data) : RichObject(data), widget_(new QWidget) {
    widget_->resize(30, 20);
  }
  ~WidgetObject() override { delete widget_.data(); }

  void SyncCtrl(const QRect& rect) override {
    if (widget_) {
      widget_->setGeometry(rect);
    }
  }
  [[nodiscard]] QSize GetCtrlSize() const override {
    return widget_ ? widget_->size() : QSize(0, 0);
  }
  void ReleaseCtrl() override { delete widget_.data(); }
  void AttachCtrl(QWidget* parent) override {
    if (widget_ && widget_->parentWidget() != parent) {
      widget_->setParent(parent);
      widget_->show();
    }
  }

  QPointer<QWidget> widget_;
};

class RichTextViewTest : public testing::Test {
 protected:
  void SetUp() override {
    ui_test::EnsureApp();
    ui::RegisterRichObjectType("test_ctrl", [this](const ui::RichObjectData& data) {
      auto object = std::make_shared<WidgetObject>(data);
      widgets_.push_back(object->widget_);
      return object;
    });
    view_.SetZoom(ui::kZoomOneToOne);
    view_.resize(300, 120);
    view_.show();
  }
  void TearDown() override { ui::UnregisterRichObjectType("test_ctrl"); }

  // The centre of the character at a document position, in viewport coordinates.
  QPoint PointAt(int position) {
    QTextCursor cursor(view_.document());
    cursor.setPosition(position);
    return view_.cursorRect(cursor).center() + QPoint(3, 0);
  }

  ui::RichTextView view_;
  std::vector<QPointer<QWidget>> widgets_;
};

TEST_F(RichTextViewTest, ReportsTheLinkTargetOfAClick) {
  view_.SetQtf("[+14 plain [^target one^ first] [2@5*^ ^ blank]]");
  std::vector<std::string> clicked;
  view_.WhenLink = [&](const std::string& target) { clicked.push_back(target); };
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, PointAt(1));  // no link
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, PointAt(7));
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {},
                    PointAt(view_.document()->find("blank").selectionStart() + 1));
  EXPECT_EQ(clicked, (std::vector<std::string>{"target one", " "}));
}

TEST_F(RichTextViewTest, CopiesTheSelectedText) {
  view_.SetQtf("[+14 copy [* me]&second]");
  view_.selectAll();
  view_.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy me\nsecond");
}

TEST_F(RichTextViewTest, AttachesAndPlacesEmbeddedControls) {
  view_.SetQtf("[+14 ab@@test_ctrl:1&1 cd]");
  ASSERT_EQ(widgets_.size(), 1u);
  QWidget* widget = widgets_[0];
  EXPECT_EQ(widget->parentWidget(), view_.viewport());
  const QRect rect = widget->geometry();
  EXPECT_EQ(rect.size(), QSize(30, 20));  // its live size, not the header's 1 x 1
  QTextCursor at(view_.document());
  at.setPosition(2);
  EXPECT_NEAR(rect.left(), view_.cursorRect(at).left(), 2);
}

TEST_F(RichTextViewTest, MovesControlsOfParagraphsOutOfSightAway) {
  std::string qtf = "[+14 top@@test_ctrl:1&1 ";
  for (int i = 0; i < 40; ++i) {
    qtf += "&line";
  }
  qtf += "&bottom@@test_ctrl:1&1]";
  view_.SetQtf(qtf);
  ASSERT_EQ(widgets_.size(), 2u);
  EXPECT_GE(widgets_[0]->y(), 0);
  EXPECT_EQ(widgets_[1]->pos(), QPoint(-30000, -30000));
  view_.verticalScrollBar()->setValue(view_.verticalScrollBar()->maximum());
  EXPECT_EQ(widgets_[0]->pos(), QPoint(-30000, -30000));
  EXPECT_GT(widgets_[1]->y(), 0);
  EXPECT_LT(widgets_[1]->y(), view_.viewport()->height());
}

TEST_F(RichTextViewTest, ReleasesTheControlsOfTheOldTextAlsoInTableCells) {
  view_.SetQtf("[+14 @@test_ctrl:1&1 {{1:1 a@@test_ctrl:1&1:: {{1 @@test_ctrl:1&1}}}}]");
  ASSERT_EQ(widgets_.size(), 3u);
  for (const auto& widget : widgets_) {
    EXPECT_EQ(widget->parentWidget(), view_.viewport());
  }
  view_.SetQtf("new text");
  for (const auto& widget : widgets_) {
    EXPECT_TRUE(widget.isNull());
  }
  view_.SetQtf("[+14 @@test_ctrl:1&1]");
  ASSERT_EQ(widgets_.size(), 4u);
  view_.Clear();
  EXPECT_TRUE(widgets_[3].isNull());
}

TEST_F(RichTextViewTest, RunsWhenSizeChangeOnlyWhenRelayoutChangesTheHeight) {
  view_.SetQtf("[+14 picture@@test_ctrl:1&1 below]");
  int changes = 0;
  view_.WhenSizeChange = [&] { ++changes; };
  const int before = view_.GetHeight();
  view_.Relayout();
  EXPECT_EQ(changes, 0);
  widgets_[0]->resize(30, 90);  // the control grew, as a picture does when it has loaded
  view_.Relayout();
  EXPECT_EQ(changes, 1);
  EXPECT_GE(view_.GetHeight(), before + 60);
  ui::RichTextView fresh;
  fresh.Relayout();  // an empty WhenSizeChange does nothing
}

// Rendered looks, compared with small expected images within a tolerance (antialiasing and
// hinting may differ by a few levels). ZARN_UPDATE_UI_IMAGES=1 writes the expected images.
void ExpectLooksLike(const QImage& actual, const std::string& name) {
  const auto path = testing_support::FixturePath("ui/" + name + ".png");
  if (qEnvironmentVariableIsSet("ZARN_UPDATE_UI_IMAGES")) {
    ASSERT_TRUE(actual.save(QString::fromStdString(path.string())));
    return;
  }
  QImage expected(QString::fromStdString(path.string()));
  ASSERT_FALSE(expected.isNull()) << path;
  const QImage got = actual.convertToFormat(QImage::Format_RGB32);
  expected = expected.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(got.size(), expected.size());
  int differing = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      const QColor a = got.pixelColor(x, y);
      const QColor b = expected.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) > 48 || std::abs(a.green() - b.green()) > 48 ||
          std::abs(a.blue() - b.blue()) > 48) {
        ++differing;
      }
    }
  }
  EXPECT_LE(differing, got.width() * got.height() / 50) << name << ": " << differing;
}

QImage Render(const std::string& qtf, int width, int height) {
  QTextDocument doc;
  ui::ParseQtf(qtf, doc, ui::Zoom{96, 600});
  doc.setTextWidth(width);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  doc.drawContents(&painter);
  return image;
}

constexpr char kFace[] = "[!WenQuanYi Micro Hei! ";

// A view that sets its text again when a resize reaches it, as the status line does to cut its
// text to the room it gets; Qt sends the pending resizes while it shows the children of the
// window from copies of their lists, and the old text is in such a list: destroyed during the
// show, it crashed the program at sign-on, now and then.
TEST_F(RichTextViewTest, TextSetAgainByAResizeDuringTheShowOutlivesTheShow) {
  class ResettingView : public ui::RichTextView {
   protected:
    void resizeEvent(QResizeEvent* event) override {
      RichTextView::resizeEvent(event);
      SetQtf("cut to " + std::to_string(width()));
    }
  };
  QWidget window;
  auto* view = new ResettingView;
  view->setParent(&window);
  window.resize(300, 120);
  view->setGeometry(10, 10, 200, 60);  // pending while the window is hidden
  view->SetQtf("the first text");
  QPointer<QTextDocument> first = view->document();
  bool showing = false;
  bool destroyed_while_showing = false;
  QObject::connect(first.data(), &QObject::destroyed, [&] { destroyed_while_showing = showing; });
  showing = true;
  window.show();
  showing = false;
  EXPECT_NE(view->document(), first.data()) << "the resize during the show set new text";
  EXPECT_FALSE(destroyed_while_showing);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the old text goes once the show is over";
}

TEST_F(RichTextViewTest, RendersFormattedTextAsExpected) {
  ExpectLooksLike(
      Render(std::string(kFace) + "[+85 [* Bold] [/ italic] [_ under] [@6 red] [$9 paper]&]"
                                  "[G1+78A;@(57.90.157) [!WenQuanYi Micro Hei! \xE6\x9D\xA5    "
                                  "\xE8\x87\xAA\xEF\xBC\x9A] [^http://x/^ a link]&][=+100 centre]]",
             240, 70),
      "formatted_text");
}

TEST_F(RichTextViewTest, RendersATableAsExpected) {
  ExpectLooksLike(
      Render(std::string(kFace) + "[+75 {{1:2 A1:: A2::@9 B1:: B2 and more text that wraps}}]]",
             200, 70),
      "table");
}

TEST_F(RichTextViewTest, RendersRulersAndUnknownObjectsAsExpected) {
  ui::RichTextView view;
  view.resize(160, 60);
  view.SetQtf(std::string(kFace) + "[+75 before&][H20hR+75 after @@unknown:200&100]]");
  ExpectLooksLike(view.grab().toImage(), "ruler_and_box");
}

}  // namespace
