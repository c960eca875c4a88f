#include "feed_test_env.h"

#include "appdata/translation_catalogue.h"
#include "social/feed_comments.h"
#include "ui/rich_text_view.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace feed_test {

jwtalk::DataManager* FakeContacts::GetDataManager() { return owner_.notify.data.get(); }

jwtalk::UserConfigManager& FakeContacts::GetUserConfig() { return owner_.notify.config; }

jwbase::CachedHeadDownloader* FakeContacts::GetHeadDownloader(int) {
  return &owner_.heads.downloader;
}

std::string FakeContacts::GetOwnJid() { return owner_.uid + "@chat.zarn.im"; }

FakeFeedClient::FakeFeedClient(const std::string& uid) : uid(uid), notify(uid) {}

// The pool is stopped first, while the members its tasks may use still exist.
FakeFeedClient::~FakeFeedClient() { pool.Stop(); }

void WhenPromptOpen(std::function<void(const QString& text)> act) {
  // Call it before the prompt opens: the timer fires inside the prompt's event loop.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    QString text;
    for (ui::RichTextView* view : prompt->findChildren<ui::RichTextView*>()) {
      text += view->toPlainText();
    }
    act(text);
    prompt->close();
  });
}

jwtalk::FeedReply StoredComment(const jwtalk::Feed& story, int64_t rid, const std::string& text) {
  jwtalk::FeedReply reply;
  reply.fid = story.id;
  reply.rid = rid;
  // Authors repeat every seven comments and times are a minute apart: rid 1 and rid 8 are both
  // from 1001, "Friend 1".
  reply.ruid = 1000 + static_cast<int>(rid % 7);
  reply.biz = story.biz;
  reply.content =
      kerv::ReplyMarkup(std::to_string(reply.ruid), text, "", int64_t{1700000000000} + rid * 60000,
                        "Friend " + std::to_string(rid % 7));
  reply.SetHtmlTemplate(kerv::CommentRowTemplate(true));
  return reply;
}

LanguageScope::LanguageScope(int language) : saved_(appdata::GetCurrentLanguage()) {
  appdata::SetCurrentLanguage(language);
}

LanguageScope::~LanguageScope() { appdata::SetCurrentLanguage(saved_); }

}  // namespace feed_test
