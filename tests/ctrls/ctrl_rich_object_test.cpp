// Live controls carried in rich text: attached once, sized from the control, deleted with the
// text, and inert once the control is gone.
#include "ctrls/ctrl_rich_object.h"

#include "support/qt_widget_app.h"
#include "ui/rich_object.h"
#include "ui/rich_text_view.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Fixed : public QWidget {
 public:
  [[nodiscard]] QSize sizeHint() const override { return {40, 24}; }
};

// The widget application exists before the fixture's view is made.
class WithWidgetApp {
 protected:
  WithWidgetApp() { testing_support::EnsureWidgetApp(); }
};

class CtrlRichObject : public testing::Test, protected WithWidgetApp {
 protected:
  void SetUp() override {
    jwtalk::RegisterWithCtrlType();
    view_.resize(300, 200);
    view_.show();
  }

  // A text with one control in its first paragraph and one in a table cell.
  std::unique_ptr<QTextDocument> TextWithControls() {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    auto first = std::make_unique<Fixed>();
    inline_ = first.get();
    ui::InsertRichObject(cursor, jwtalk::MakeCtrlRichObject(std::move(first)), {});
    QTextTable* table = cursor.insertTable(1, 1);
    QTextCursor in_cell = table->cellAt(0, 0).firstCursorPosition();
    auto second = std::make_unique<Fixed>();
    in_cell_ = second.get();
    ui::InsertRichObject(in_cell, jwtalk::MakeCtrlRichObject(std::move(second)), {});
    return doc;
  }

  ui::RichTextView view_;
  QPointer<QWidget> inline_;
  QPointer<QWidget> in_cell_;
};

TEST_F(CtrlRichObject, TheViewAttachesSizesAndFinallyDeletesItsControlsAlsoInCells) {
  view_.SetDocument(TextWithControls());
  ASSERT_TRUE(inline_ && in_cell_);
  EXPECT_EQ(inline_->parentWidget(), view_.viewport());
  EXPECT_EQ(in_cell_->parentWidget(), view_.viewport());
  EXPECT_EQ(inline_->size(), QSize(40, 24));  // the control's standard size, not the header's
  view_.Clear();
  EXPECT_TRUE(inline_.isNull());
  EXPECT_TRUE(in_cell_.isNull());
}

TEST_F(CtrlRichObject, AParentedControlIsNotAddedAgainAndAGoneOneIsIgnored) {
  auto widget = std::make_unique<Fixed>();
  QPointer<QWidget> ctrl = widget.get();
  const std::shared_ptr<ui::RichObject> object = jwtalk::MakeCtrlRichObject(std::move(widget));
  object->AttachCtrl(view_.viewport());
  ASSERT_TRUE(ctrl->isVisible());
  ctrl->hide();  // attaching to the same parent again would show it
  object->AttachCtrl(view_.viewport());
  EXPECT_FALSE(ctrl->isVisible());
  EXPECT_EQ(object->GetCtrlSize(), QSize(40, 24));

  delete ctrl.data();
  EXPECT_EQ(object->GetCtrlSize(), QSize(0, 0));
  object->SyncCtrl(QRect(0, 0, 5, 5));
  object->AttachCtrl(view_.viewport());
  object->ReleaseCtrl();
  EXPECT_TRUE(object->Write().isEmpty());
}

TEST_F(CtrlRichObject, ObjectsReadFromTextHaveNoControlAndNoSize) {
  view_.SetQtf("[+14 a@@ctrl_inset:30&30 b]");
  int objects = 0;
  ui::ForEachRichObject(*view_.document(), [&](ui::RichObject& object, int) {
    ++objects;
    EXPECT_EQ(object.GetCtrlSize(), QSize(0, 0));
  });
  EXPECT_EQ(objects, 1);
  view_.Clear();  // releasing an object without a control does nothing
}

}  // namespace
