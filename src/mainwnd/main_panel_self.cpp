#include "mainwnd/main_panel_self.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "base/async_http_request.h"
#include "base/image_routines.h"
#include "base/service_settings.h"
#include "config/stat_config.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "social/fb_data_manager.h"
#include "social/fb_rest_api.h"
#include "storage/user_account_store.h"
#include "ui/qtf.h"
#include "ui/time_callback.h"

namespace jwtalk {

namespace {

constexpr int kNotificationCountTimer = 10;

}  // namespace

MainPanelSelf::MainPanelSelf(MainWndClient& client, QWidget& panel)
    : client_(client), rest_(std::make_unique<kerv::FBRestApi>()) {
  for (QWidget* child : std::initializer_list<QWidget*>{&notify_, &head_, &overlay_, &home_}) {
    child->setParent(&panel);
  }
  // Built for a skin that places them: both open the service's web site.
  for (CountButton* button : {&friends_, &messages_}) {
    button->setParent(&panel);
    button->hide();
    button->WhenAction = [this, button] {
      button->ShowSeen();
      client_.OpenWebPage("https://" + jwbase::GetServiceSettings().web_host);
    };
  }
  // The status line under the name, in the name's white ink over the title band. Until the
  // user sets a status it shows the prompt.
  signature_.setParent(&panel);
  status_ = new SignatureDisplay;
  status_->SetTextColor(QColor(255, 255, 255));
  status_->glow_width = 0;  // a white glow would hide the white text
  status_->setCursor(Qt::PointingHandCursor);
  status_->WhenClick = [this] { OpenStatusEditor(); };
  signature_.SetDisplay(status_);
  SetOwnStatus("", "");
  status_editor_.setParent(&panel);
  status_editor_.hide();
  status_editor_.setAutoFillBackground(true);  // it lies over the tabs
  status_editor_.setPalette(QPalette(QColor(255, 255, 255)));
  status_editor_.SetMaxLength(140);
  status_editor_.WhenAccept = [this](const std::string& text) { AcceptStatus(text); };
  status_editor_.WhenCancel = [this] { CloseStatusEditor(); };
  head_.setToolTip(QString::fromStdString(appdata::Translate("Facebook main page")));
  head_.WhenClick = [] { jwbase::StatConfig().Add("100124", 1); };
  overlay_.WhenClick = [this] { client_.OpenOwnProfilePage(); };
  home_.WhenAction = [this] { client_.OpenHomePage(); };
  notify_.WhenAction = [this] { OpenNotificationCenter(); };
  home_.setFocusPolicy(Qt::NoFocus);
  skin::ApplySkin<QWidget>(&head_, "main_myhead_frame");
  skin::ApplySkin<QWidget>(&overlay_, "main_myhead_overlayer");
  skin::ApplySkin<ctrls::Button>(&home_, "gotofacebook_btn");
  rest_->SignalNotificationCount.connect(this, &MainPanelSelf::OnNotificationCount);
  RequestNotificationCount();
  ui::SetTimeCallback(
      this, -kCountIntervalMs, [this] { RequestNotificationCount(); }, kNotificationCountTimer);
}

MainPanelSelf::~MainPanelSelf() { ui::KillAllTimeCallbacks(this); }

void MainPanelSelf::Layout(int width, int editor_top) {
  signature_.setGeometry(58, 63, std::max(0, width - 58 - 110), 18);  // the "Post" button right
  status_editor_.setGeometry(6, editor_top, std::max(0, width - 12), kStatusEditorHeight);
  notify_.setGeometry(width - 100 - 22, 42, 22, 22);
  head_.setGeometry(12, 32, kHeadSide, kHeadSide);
  overlay_.setGeometry(12, 32, kHeadSide, kHeadSide);
  home_.setGeometry(width - 10 - 85, 42, 85, 22);
  // The skin's frame is fetched again: a skin change since the last layout shows.
  skin::ApplySkin<QWidget>(&head_, "main_myhead_frame");
}

QImage MainPanelSelf::Placeholder() {
  const QImage& mask = jwbase::GetSkinImage("headimagemask").image;
  return !mask.isNull() ? mask : appdata::ApplicationRes().Get("portrait_new");
}

std::string MainPanelSelf::OwnUid() {
  const int64_t id = kerv::FBDataManager::Instance().data().me.id;
  return id != 0 ? std::to_string(id < 0 ? -id : id) : std::string();
}

std::string MainPanelSelf::SocialName() {
  return kerv::FbUser::GetName(kerv::FBDataManager::Instance().data().me);
}

void MainPanelSelf::LoadSelfHead() {
  head_.SetImage(jwbase::MakeSquareImage(Placeholder(), kHeadSide));
  head_.update();
  head_url_ = kerv::FBDataManager::Instance().data().me.pic_big;
  head_request_.reset();  // an earlier download goes unheard
  if (head_url_.empty()) {
    return;
  }
  head_request_ = std::make_unique<jwbase::AsyncHttpRequest>();
  head_request_->SetUrl(head_url_);
  head_request_->SignalComplete.connect(this, &MainPanelSelf::OnSelfHeadLoaded);
  head_request_->Start();
}

void MainPanelSelf::OnSelfHeadLoaded(int status, const std::string& body) {
  QImage image;
  if (status == 200) {
    image.loadFromData(reinterpret_cast<const uchar*>(body.data()), static_cast<int>(body.size()));
  }
  head_request_.reset();  // a request may be destroyed from its own completion
  if (image.isNull()) {
    return;  // the placeholder stays
  }
  client_.SetOwnHeadImage(image);
  // Keyed by the own user id, as the log-in reads it: an account name can be shared.
  const std::string uid = OwnUid();
  if (!uid.empty()) {
    GetUserAccountStore().SaveHeadImage(uid, image, false);
  }
  head_.SetImage(jwbase::MakeSquareImage(image, kHeadSide));
  head_.update();
}

void MainPanelSelf::SetOwnStatus(const std::string& plain, const std::string& rich) {
  own_status_ = plain;
  if (plain.empty()) {
    const std::string prompt = appdata::Translate("What's on your mind?");
    status_->SetStatus(prompt, prompt);
  } else {
    status_->SetStatus(plain, rich.empty() ? plain : rich);
  }
  status_->setToolTip(QString::fromStdString(plain));  // the line shows only its start
}

void MainPanelSelf::OpenStatusEditor() {
  if (status_editor_.isVisible()) return;
  SignatureEdits& editor = status_editor_.editor();
  editor.SetUtf8(own_status_);
  editor.selectAll();
  status_editor_.show();
  status_editor_.raise();
  editor.setFocus();
  if (WhenStatusEditorToggled) WhenStatusEditorToggled();
}

void MainPanelSelf::CloseStatusEditor() {
  status_editor_.hide();
  if (WhenStatusEditorToggled) WhenStatusEditorToggled();
}

// Only a changed text is sent; an empty one clears the status.
void MainPanelSelf::AcceptStatus(const std::string& text) {
  CloseStatusEditor();
  if (text == own_status_) return;
  client_.SetStatusText(text);
  SetOwnStatus(text, text);
}

void MainPanelSelf::RequestNotificationCount() { rest_->RequestNotificationCount(); }

void MainPanelSelf::OnNotificationCount(int count) { notify_.OnCount(count); }

void MainPanelSelf::OpenNotificationCenter() {
  notify_.ShowSeen();
  client_.ShowNotificationCenter();
}

}  // namespace jwtalk
