/*
 * Shows a video story either as a thumbnail or as an embedded browser playing the video's page.
 * SetFeed fills the controls and goes straight to the playing state; after that SetState does the
 * switching, driven by the picture links and the hide link. CreatePlayer takes the page address
 * from the story's XML and builds the browser, which the base class then holds as its player. If
 * the browser reports that its host has closed, it is released and an error text with a refresh
 * link appears. Each switch ends in UpdateLayout, which computes the panel's size for the current
 * state.
 */
#include "feed/feed_video_pannel.h"

#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "config/stat_timing.h"
#include "ctrls/browser_ctrl.h"
#include "net/logging.h"
#include "net/xml_element.h"
#include "skin/data_loader.h"
#include "social/feed_xml.h"
#include "ui/ctrl_pos.h"

#include <QFontMetrics>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace jwtalk {

namespace {

// Set on both the thumbnail and the play picture, so a click on either reaches OnLink and starts
// playing.
constexpr char kVideoLink[] = "jw://video";
constexpr char kRefreshLink[] = "jw://refresh";
constexpr char kStatKey[] = "stat-m.video";
constexpr char kLinkStyle[] = "feed_reply_link";
// The whole string is also the key given to Translate, so changing even its spacing changes the
// lookup. The link inside it has to match kRefreshLink, or OnErrorLink will ignore the click.
constexpr char kErrorQtf[] =
    "[G1+75 your browser program internal error caused the video is temporarily unable to play "
    "properly&           You can[*^jw://refresh^ click refresh the interface to replay]";
constexpr int kPlayWidth = 38;
constexpr int kThumbWidth = 120;
constexpr int kHideWidth = 50;
constexpr int kHideHeight = 24;
constexpr int kTopRight = 10;
constexpr int kTopTop = 6;
constexpr int kBrowserFlags = 3;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

void SetLinkStyle(ctrls::LinkText& link) {
  link.SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>(kLinkStyle));
}

}  // namespace

// Walks from the root through share and video to displayurl; a missing step gives nullopt without
// a log line. The address must be valid, name a host and use http or https, and it is returned as
// written in the story, not in the parsed form.
std::optional<std::string> VideoPageUrl(const Feed& feed) {
  const std::unique_ptr<net::XmlElement> root = ParseFeedXml(feed.content);
  const net::XmlElement* share = root ? FirstChildNamed(*root, "share") : nullptr;
  const net::XmlElement* video = share != nullptr ? FirstChildNamed(*share, "video") : nullptr;
  const net::XmlElement* page = video != nullptr ? FirstChildNamed(*video, "displayurl") : nullptr;
  if (page == nullptr) {
    return std::nullopt;
  }
  const std::string url = ValueText(page);
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    // A page of any other kind (a file, a script) is not opened in the player.
    net::LogLine(net::LogSeverity::kWarning)
        << "video story " << feed.biz << ": no player for a page of scheme \""
        << parsed.scheme().toStdString() << "\"";
    return std::nullopt;
  }
  return url;
}

// The play picture is a child of the thumbnail, so it is shown and hidden along with it.
FeedVideoPannel::FeedVideoPannel(QWidget* parent)
    : FeedContentPannel(parent), play_(&small_picture()) {
  error_.setParent(this);
  top_.setParent(this);
  error_.hide();
  top_.hide();
}

// The base class holds the player and is destroyed after this class's members. Left to it, a
// callback from the dying player could reach error_ when that no longer exists.
FeedVideoPannel::~FeedVideoPannel() {
  // The player's callbacks point here; it goes first.
  SetPlayer(nullptr);
}

ctrls::LinkText* FeedVideoPannel::hide_link() const {
  return dynamic_cast<ctrls::LinkText*>(extra_ctrl());
}

ctrls::BrowserCtrl* FeedVideoPannel::browser() const {
  return dynamic_cast<ctrls::BrowserCtrl*>(player());
}

// The order matters: feed_ is stored first because CreatePlayer reads it, and the hide link is
// handed over before SetState, which shows and places it.
void FeedVideoPannel::SetFeed(const Feed& feed, FeedViewsClient* /*client*/) {
  feed_ = feed;
  play_.SetSource(jwbase::GetServiceSettings().picture_host + kPlayPicturePath);
  play_.SetImageSize(kPlayWidth, 0);
  play_.SetMode(ctrls::AsyncImageCtrl::kTwoStateMode);
  play_.SetLink(kVideoLink);
  play_.WhenClickLink = [this](const std::string& link) { OnLink(link); };
  ui::Pos(play_).HCenterPos(kPlayWidth, 0).VCenterPos(28, 0);
  play_.show();

  ctrls::AsyncImageCtrl& thumb = small_picture();
  thumb.SetSource(feed_.image);
  thumb.SetImageSize(kThumbWidth, 0);
  thumb.SetMode(0);
  thumb.SetLink(kVideoLink);
  thumb.WhenClickLink = [this](const std::string& link) { OnLink(link); };
  thumb.setGeometry(0, 0, 137, 103);

  auto hide = std::make_unique<ctrls::LinkText>(this);
  SetLinkStyle(*hide);
  hide->setText(Tr("Hide video"));
  hide->WhenClick = [this] { SetState(kThumbnail); };
  // 50 wide, or the text's width where a translation is longer.
  hide->resize(std::max(kHideWidth, QFontMetrics(hide->font()).horizontalAdvance(hide->text()) + 4),
               kHideHeight);
  SetExtraCtrl(std::move(hide));

  ui::Pos(error_).HCenterPos(315, 0).TopPos(150, 80);
  (void)error_.SetQtf(appdata::Translate(kErrorQtf));
  error_.WhenLink = [this](const std::string& link) { OnErrorLink(link); };
  error_.hide();

  SetState(kPlaying);

  top_.WhenClick = [this] { ToggleStayOnTop(); };
  stay_on_top_ = false;
  top_.setText(Tr("Top"));
  SetLinkStyle(top_);
  PlaceTopLink();
}

// Sizes the link to its text, so it has to run after each change of text or style. UpdateLayout
// later reuses this size and only places the link.
void FeedVideoPannel::PlaceTopLink() {
  const QFontMetrics metrics(top_.font());
  ui::Pos(top_)
      .RightPos(kTopRight, metrics.horizontalAdvance(top_.text()))
      .TopPos(kTopTop, metrics.height());
}

void FeedVideoPannel::OnLink(const std::string& link) {
  if (link == kVideoLink) {
    SetState(kPlaying);
  }
}

// Going to the thumbnail drops the player, which ends playback; playing again makes a new browser
// that loads the page from the start. Asking for playing while a player exists keeps that player.
void FeedVideoPannel::SetState(int state) {
  // Set first, because CreatePlayer lays the panel out itself and UpdateLayout reads the mode.
  mode_ = state;
  if (state == kThumbnail) {
    SetPlayer(nullptr);
    if (extra_ctrl() != nullptr) extra_ctrl()->hide();
    small_picture().show();
    top_.hide();
  } else {
    if (player() == nullptr) {
      (void)CreatePlayer();
    }
    small_picture().hide();
    if (extra_ctrl() != nullptr) extra_ctrl()->show();
    top_.show();
  }
  UpdateLayout();
}

// Without a usable page it returns false before anything has changed, and the panel stays without
// a player.
bool FeedVideoPannel::CreatePlayer() {
  const std::optional<std::string> page = VideoPageUrl(feed_);
  if (!page) {
    return false;
  }
  // OnPlayerLoaded marks the same key and object again, so the two marks enclose the loading of
  // the page.
  jwbase::StatTiming().MarkMulti(kStatKey, this);
  auto browser = std::make_unique<ctrls::BrowserCtrl>();
  browser->SetBackground(QColor(255, 255, 255));
  browser->Navigate(*page);
  browser->EnableDelayedTimer();
  browser->SetBrowserFlags(kBrowserFlags);
  // The browser's earlier handler is moved into the new one and called first; a plain assignment
  // would lose it.
  browser->WhenDocumentComplete =
      [this, earlier = std::move(browser->WhenDocumentComplete)](const std::string& url) {
        if (earlier) earlier(url);
        OnPlayerLoaded(url);
      };
  browser->WhenHostClosed = [this] { OnPlayerGone(); };
  browser->setParent(this);
  browser->setFocusPolicy(Qt::NoFocus);
  // A provisional place: the UpdateLayout call below moves the player under the row of links.
  browser->setGeometry(QRect(QPoint(0, 0), player_size_));
  // A player made after a hide and show takes over the stay-on-top choice made before.
  browser->SetTopMost(stay_on_top_);
  browser->show();
  SetPlayer(std::move(browser));
  UpdateLayout();
  return true;
}

void FeedVideoPannel::OnPlayerLoaded(const std::string& /*url*/) {
  jwbase::StatTiming().MarkMulti(kStatKey, this);
}

void FeedVideoPannel::OnPlayerGone() {
  // Reported by the player itself: it is deleted once its report has returned.
  ReleasePlayerLater();
  error_.show();
}

void FeedVideoPannel::OnErrorLink(const std::string& link) {
  if (link == kRefreshLink) {
    (void)CreatePlayer();
  }
}

// When the top-level window is not a StayOnTopWindow nothing changes, neither the link's text nor
// the remembered choice. Otherwise window, link and player are switched together so that they
// agree.
void FeedVideoPannel::SetStayOnTop(bool on) {
  auto* window_kept = dynamic_cast<StayOnTopWindow*>(window());
  if (window_kept == nullptr) {
    return;
  }
  window_kept->SetStayOnTop(on);
  top_.setText(Tr(on ? "Unstuck" : "Top"));
  PlaceTopLink();
  stay_on_top_ = on;
  if (ctrls::BrowserCtrl* player = browser()) {
    player->SetTopMost(on);  // the host's own window over the story window
  }
  window()->update();
}

// The function passed to RunLayout places the children and returns the size the panel needs.
void FeedVideoPannel::UpdateLayout() {
  RunLayout([this] {
    if (mode_ == kThumbnail) {
      const QSize picture = small_picture().GetStdSize();
      small_picture().setGeometry(10, 4, picture.width(), picture.height());
      // A thumbnail of 120 by 90 at (10, 4) gives a panel of 146 by 94.
      return QSize(picture.width() + 26, picture.height() + 4);
    }
    if (QWidget* hide = extra_ctrl()) {
      hide->setGeometry(10, 2, hide->width(), hide->height());
    }
    ui::Pos(top_).RightPos(kTopRight, top_.width()).TopPos(kTopTop, top_.height());
    if (QWidget* shown = player()) {
      // The hide link covers y from 2 to 26, so a player starting at 28 stays clear of it. A
      // player of 480 by 400 gives a panel of 506 by 434; one only 100 wide is counted as 150,
      // which keeps room for the links above it.
      shown->setGeometry(QRect(QPoint(2, 28), player_size_));
      return QSize(std::max(player_size_.width(), 150) + 26, player_size_.height() + 34);
    }
    // No player, either because the story has no usable page or because the browser has gone: the
    // error text is placed, and the panel keeps about the size it has with a player.
    ui::Pos(error_).HCenterPos(380, 0).TopPos(150, 80);
    return QSize(player_size_.width() + 26, player_size_.height() + 26);
  });
}

}  // namespace jwtalk
