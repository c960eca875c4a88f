#include "feed_test_env.h"

#include "appdata/translation_catalogue.h"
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

FakeFeedClient::~FakeFeedClient() { pool.Stop(); }

void WhenPromptOpen(std::function<void(const QString& text)> act) {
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

LanguageScope::LanguageScope(int language) : saved_(appdata::GetCurrentLanguage()) {
  appdata::SetCurrentLanguage(language);
}

LanguageScope::~LanguageScope() { appdata::SetCurrentLanguage(saved_); }

}  // namespace feed_test
