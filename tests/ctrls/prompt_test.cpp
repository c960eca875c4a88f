// Prompts: result codes, keys, owners, the remembered answer, the layout and links.
#include "config/config_impl.h"
#include "ctrls/button.h"
#include "ctrls/option.h"
#include "ctrls/prompt.h"
#include "ctrls/web_browser.h"
#include "skin/framework_styles.h"
#include "support/qt_widget_app.h"
#include "ui/rich_text_view.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Runs the real modal prompts and checks what each call returns. A prompt call blocks until it is
// answered, so a test first queues an action with WhenPromptOpen and then makes the call; the
// action runs inside the prompt's own event loop, finds the widgets by object name and ends the
// prompt by a click or key. Results reach the test body through variables captured by reference,
// which is sound because the call returns only after the prompt has ended. The fixture resets the
// scale and the prompt defaults, so that the pixel figures hold.
struct OwnerWindow : QWidget, ctrls::PromptOwner {};

// Runs `act` on the prompt once its modal run has started.
void WhenPromptOpen(std::function<void(QWidget& prompt)> act) {
  // A zero timer fires only when an event loop runs, and the next one to run is that of the modal
  // call. It therefore has to be queued before that call.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* prompt = QApplication::activeModalWidget();
    // ASSERT leaves only this lambda, not the test: the action is skipped and the test body goes
    // on.
    ASSERT_NE(prompt, nullptr);
    act(*prompt);
  });
}

ctrls::Button* ButtonOf(QWidget& prompt, int i) {
  // Buttons count from 1. findChild gives null for a number the prompt doesn't have, and the
  // callers use the result unchecked, so ask only for buttons that are shown.
  return prompt.findChild<ctrls::Button*>(QStringLiteral("prompt_button%1").arg(i));
}

class Prompt : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    ui::SetGuiScaleForTesting(ui::GuiScale{});  // buttons at their unzoomed size
    // The layout test depends on the 72 and 20 here: it expects buttons at least 72 wide and
    // exactly 20 high.
    ctrls::SetPromptDefaults(1, 0, 1, 72, 20, -1);
  }
};

TEST_F(Prompt, ResultCodes) {
  struct Case {
    const char* name;
    int buttons;
    // Turns the answer of the No button from 0 into 2. The close box still gives 0, so a caller
    // can tell the two apart. The three-button call doesn't use this field.
    bool no_returns_2;
    std::function<void(QWidget&)> act;
    int expected;
  };
  // The inner lambda copies i, because it runs long after the factory call has returned.
  const auto click = [](int i) { return [i](QWidget& p) { ButtonOf(p, i)->click(); }; };
  const auto close_box = [](QWidget& p) { p.close(); };
  // Sends the bare letter without Alt, so the rows for Y and N check that a mnemonic alone answers
  // the prompt.
  const auto key = [](Qt::Key k) { return [k](QWidget& p) { QTest::keyClick(&p, k); }; };
  const std::vector<Case> cases = {
      {"yes", 2, false, click(1), 1},
      {"no", 2, false, click(2), 0},
      {"no while No answers 2", 2, true, click(2), 2},
      {"close box of two buttons", 2, false, close_box, 0},
      {"close box while No answers 2", 2, true, close_box, 0},
      {"third button", 3, false, click(3), -1},
      {"close box of three buttons", 3, false, close_box, -1},
      {"y presses &Yes", 2, false, key(Qt::Key_Y), 1},
      {"n presses &No", 2, false, key(Qt::Key_N), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhenPromptOpen(c.act);
    int result = 99;
    if (c.buttons == 2) {
      result = ctrls::ShowPromptYesNo(nullptr, QStringLiteral("Go on?"), -1, c.no_returns_2);
    } else {
      result = ctrls::ShowPrompt(nullptr, QStringLiteral("T"), QImage(), QStringLiteral("Which?"),
                                 false, QStringLiteral("&One"), QStringLiteral("&Two"),
                                 QStringLiteral("T&hree"));
    }
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(Prompt, DefaultKeysOfASingleButtonAndFocus) {
  // Enter presses button 1; with one button Escape presses it too.
  for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape}) {
    WhenPromptOpen([k](QWidget& p) { QTest::keyClick(&p, k); });
    EXPECT_EQ(ctrls::ShowPromptOK(nullptr, QStringLiteral("Done.")), 1);
  }
  // Focus: the last button unless the default choice says otherwise.
  for (auto [choice, focused] : std::vector<std::pair<int, int>>{{-1, 2}, {1, 1}, {2, 2}}) {
    SCOPED_TRACE(choice);
    // Stays 0, which matches no expected value, if neither button has the focus.
    int has_focus = 0;
    WhenPromptOpen([&has_focus](QWidget& p) {
      for (int i = 1; i <= 2; ++i) {
        if (p.focusWidget() == ButtonOf(p, i)) has_focus = i;
      }
      // Comes after the focus check, since the click ends the prompt.
      ButtonOf(p, 1)->click();
    });
    (void)ctrls::ShowPromptYesNo(nullptr, QStringLiteral("?"), choice);
    EXPECT_EQ(has_focus, focused);
  }
}

TEST_F(Prompt, ASecondPromptOfTheSameOwnerSupersedesTheFirst) {
  OwnerWindow owner;
  // 99 is no prompt answer, so it would show that the nested call never ran.
  int inner = 99;
  // This action never answers the first prompt. It opens a second one from inside the first one's
  // loop, so the outer 0 can come only from being superseded, while the inner 1 comes from the
  // click on button 1.
  WhenPromptOpen([&](QWidget&) {
    WhenPromptOpen([](QWidget& second) { ButtonOf(second, 1)->click(); });
    inner = ctrls::ShowPromptYesNo(&owner, QStringLiteral("Second"));
  });
  const int outer = ctrls::ShowPromptYesNo(&owner, QStringLiteral("First"));
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 0);
}

TEST_F(Prompt, AnOwnerThatGoesWhileItsPromptIsOpenEndsThePromptWithZero) {
  enum class Owner { kWindow, kPromptOwner, kControlOfAWindowThatStays };
  const std::pair<const char*, Owner> cases[] = {
      {"a window closed with WA_DeleteOnClose", Owner::kWindow},
      {"a prompt owner closed with WA_DeleteOnClose", Owner::kPromptOwner},
      {"a control deleted while its window stays", Owner::kControlOfAWindowThatStays},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    const auto stays = std::make_unique<QWidget>();
    // A QPointer turns null when its widget is destroyed, which is how the checks below see that
    // the owner and the prompt are gone.
    QPointer<QWidget> owner;
    if (kind == Owner::kControlOfAWindowThatStays) {
      // Deleting a child first takes it out of its parent, so `stays` doesn't delete it again.
      owner = new QWidget(stays.get());
      stays->show();
      QTimer::singleShot(50, owner, [owner] { owner->deleteLater(); });
    } else {
      owner = kind == Owner::kPromptOwner ? new OwnerWindow : new QWidget;
      // Makes close() delete the window, which is why nothing here deletes the plain `new`.
      owner->setAttribute(Qt::WA_DeleteOnClose);
      owner->show();
      QTimer::singleShot(50, owner, [owner] { owner->close(); });
    }
    QPointer<QWidget> prompt;
    // Only records the prompt and answers nothing, so the result has to come from the owner going
    // away.
    WhenPromptOpen([&prompt](QWidget& p) { prompt = &p; });
    // Only if the prompt stayed open: answer it, so that the test fails instead of hanging.
    const QObject fallback;
    // `fallback` is the timer's context and is destroyed before `prompt` at the end of each round.
    // That cancels the pending timer, which would otherwise use a dead reference 20 seconds later.
    QTimer::singleShot(20000, &fallback, [&prompt] {
      if (prompt) ButtonOf(*prompt, 1)->click();
    });
    EXPECT_EQ(ctrls::ShowPromptYesNo(owner, QStringLiteral("Go on?")), 0);
    EXPECT_TRUE(owner.isNull());
    EXPECT_TRUE(prompt.isNull()) << "the prompt window went with its call";
  }
}

TEST_F(Prompt, TheRememberedAnswerIsStoredOnlyForAPromptOwner) {
  const std::string key = "main.test-prompt-remember";
  // Clears what an earlier run may have left, so that Contains below sees only what this test
  // wrote.
  jwbase::AppConfig().RemoveBranch(key);
  const auto tick_and_yes = [](QWidget& p) {
    auto* option = p.findChild<ctrls::Option*>(QStringLiteral("prompt_option"));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), QStringLiteral("Don't ask me again"));
    // The box has to be ticked before the button is clicked, because the click ends the prompt.
    option->click();
    ButtonOf(p, 1)->click();
  };
  QWidget plain_owner;
  WhenPromptOpen(tick_and_yes);
  EXPECT_EQ(ctrls::ShowPromptYesNoRemember(&plain_owner, key, QStringLiteral("?")), 1);
  EXPECT_FALSE(jwbase::AppConfig().Contains(key));

  OwnerWindow owner;
  WhenPromptOpen(tick_and_yes);
  EXPECT_EQ(ctrls::ShowPromptYesNoRemember(&owner, key, QStringLiteral("?")), 1);
  EXPECT_EQ(jwbase::AppConfig().GetString(key), "1");
  jwbase::AppConfig().RemoveBranch(key);
}

TEST_F(Prompt, LayoutFollowsTheFontHeight) {
  const int e = QFontMetrics(skin::StandardFont()).height();
  // Integer division, as in the checks below: a font height of 16 gives m = 128 / 10 = 12 and a
  // button gap of 8.
  const int m = 8 * e / 10;
  OwnerWindow owner;
  WhenPromptOpen([&](QWidget& p) {
    ctrls::Button* yes = ButtonOf(p, 1);
    ctrls::Button* no = ButtonOf(p, 2);
    auto* option = p.findChild<ctrls::Option*>(QStringLiteral("prompt_option"));
    auto* body = p.findChild<ui::RichTextView*>(QStringLiteral("prompt_body"));
    // Right-aligned row, 10 pixels from the right edge, half a font height apart.
    EXPECT_EQ(no->geometry().right() + 1, p.width() - 10);
    EXPECT_EQ(no->x() - (yes->geometry().right() + 1), e / 2);
    EXPECT_EQ(yes->height(), 20);
    EXPECT_GE(yes->width(), 72);
    // Buttons end m - 1 - 5 above the bottom; the check box one pixel higher.
    EXPECT_EQ(p.height() - (yes->geometry().bottom() + 1), m - 1 - 5);
    EXPECT_EQ(p.height() - (option->geometry().bottom() + 1), m - 5);
    EXPECT_EQ(option->geometry(), QRect(5, option->y(), 160, 20));
    // 170 pixels stay left of the row; the body starts m + 30 down, m in.
    EXPECT_GE(yes->x(), 170);
    EXPECT_EQ(body->x(), 2 * m);
    // With a font height of 16 the prompt is 768 / 10 + 30 = 106 pixels taller than its body.
    EXPECT_EQ(p.height(), body->height() + 48 * e / 10 + 30);
    ButtonOf(p, 2)->click();
  });
  EXPECT_EQ(ctrls::ShowPromptYesNoRemember(&owner, "main.test-prompt-layout",
                                           QStringLiteral("Remove the chat history?")),
            0);
}

TEST_F(Prompt, ATallBodyIsCutAt400AndScrolls) {
  QString text;
  for (int i = 0; i < 80; ++i) text += QStringLiteral("Line %1&").arg(i);
  WhenPromptOpen([](QWidget& p) {
    auto* body = p.findChild<ui::RichTextView*>(QStringLiteral("prompt_body"));
    EXPECT_EQ(body->height(), 400);
    // A maximum above 0 means that the content is taller than the view, so the cut text can still
    // be reached.
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
    ButtonOf(p, 1)->click();
  });
  (void)ctrls::ShowPromptOK(nullptr, text);
}

// Captures the web pages the desktop is asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  // setUrlHandler calls this by its name through the meta-object, so it has to stay a slot and
  // keep its name and parameter.
  void Open(const QUrl& url) { opened << url; }
};

TEST_F(Prompt, LinksOpenOnlyWebAddresses) {
  UrlCatcher catcher;
  // The schemes that must be refused get a handler too; an address let through by mistake is then
  // recorded here instead of reaching the desktop.
  for (const char* scheme : {"http", "https", "javascript", "file"}) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
  }
  WhenPromptOpen([](QWidget& p) {
    auto* body = p.findChild<ui::RichTextView*>(QStringLiteral("prompt_body"));
    body->WhenLink("javascript:alert(1)");
    body->WhenLink("file:///etc/passwd");
    // An allowed scheme without a host, which must be refused as well.
    body->WhenLink("https://");
    body->WhenLink("https://example.org/help?token=x");
    ButtonOf(p, 1)->click();
  });
  (void)ctrls::ShowPromptOK(nullptr, QStringLiteral("[^https://example.org/help^ Help]"));
  // Has to happen before `catcher` goes out of scope and before the ASSERT below, which can leave
  // the test early.
  for (const char* scheme : {"http", "https", "javascript", "file"}) {
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened[0].host(), QStringLiteral("example.org"));
}

TEST_F(Prompt, PlainTextShowsAsTyped) {
  WhenPromptOpen([](QWidget& p) {
    auto* body = p.findChild<ui::RichTextView*>(QStringLiteral("prompt_body"));
    // Brackets and braces come back unchanged, whereas the link test has ShowPromptOK read
    // brackets as markup.
    EXPECT_EQ(body->toPlainText(), QStringLiteral("[* Bob] & {x}"));
    ButtonOf(p, 1)->click();
  });
  (void)ctrls::ShowPromptOKText(nullptr, QStringLiteral("[* Bob] & {x}"));
}

}  // namespace

#include "prompt_test.moc"
