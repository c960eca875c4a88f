#include "feed_items_env.h"

#include "storage/data_manager.h"
#include "storage/jid_convert.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace feed_items_test {

class BrowserRecorder : public QObject {
  Q_OBJECT
 public:
  BrowserRecorder() {
    QDesktopServices::setUrlHandler("http", this, "Open");
    QDesktopServices::setUrlHandler("https", this, "Open");
  }
  ~BrowserRecorder() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  std::vector<std::string> opened;

 public Q_SLOTS:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

TestViews::TestViews(jwtalk::DataManager& model, jwtalk::UserConfigManager& config)
    : contacts(model, config) {
  pool.Start(2);
}

TestViews::~TestViews() { pool.Stop(); }

jwbase::CachedHeadDownloader& TestViews::GetHeadDownloader(int size) {
  std::unique_ptr<jwbase::CachedHeadDownloader>& head = heads_[size];
  if (!head) {
    head = std::make_unique<jwbase::CachedHeadDownloader>(directory_, size);
    head->UseKeeperForTesting(&keeper_);
  }
  return *head;
}

FeedItemsTest::FeedItemsTest()
    : session(NewSession()),
      views(std::make_unique<TestViews>(*data, config)),
      browser_(std::make_unique<BrowserRecorder>()) {
  views->contacts.own_jid = jwtalk::UidToJidText(self_uid);
  jwtalk::RegisterFeedViewsClient(*session, views.get());
}

FeedItemsTest::~FeedItemsTest() { jwtalk::RegisterFeedViewsClient(*session, nullptr); }

const std::vector<std::string>& FeedItemsTest::BrowserOpened() const { return browser_->opened; }

jwtalk::Buddy* FeedItemsTest::AddBuddy(int64_t actor, const std::string& name, bool stranger) {
  jwtalk::Buddy record(jwtalk::UidToJid(std::to_string(actor)));
  record.name = name;
  jwtalk::Buddy* buddy = data->AddBuddy(record, {"Friends"});
  if (stranger && buddy != nullptr) {
    data->MoveToStrangers(buddy);
  }
  return buddy;
}

}  // namespace feed_items_test

#include "feed_items_env.moc"
