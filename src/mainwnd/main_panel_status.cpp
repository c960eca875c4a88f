// The main panel's publish-status panel: where it opens, how it closes, and the post.
#include "appdata/translation_catalogue.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/status_posting.h"
#include "mainwnd/status_text.h"
#include "skin/bind/skin_items.h"

#include <QPointer>

namespace jwtalk {

namespace {

constexpr int kPostFailureBalloonSeconds = 5;

}  // namespace

void MainPanel::SetUpPubStatusPanel() {
  pub_status_.setParent(this);
  pub_status_.hide();
  pub_status_.WhenPost = [this] { PostStatus(); };
  pub_status_.WhenCancel = [this] { HidePubStatusPanel(); };
  // A click on the button leaves the focus where it was.
  pub_status_button_.setParent(this);
  pub_status_button_.setFocusPolicy(Qt::NoFocus);
  pub_status_button_.setText(QString::fromStdString(appdata::Translate("Publish status")));
  pub_status_button_.WhenAction = [this] { ShowPubStatusPanel(); };
  skin::ApplySkin<ctrls::Button>(&pub_status_button_, "transparentbtn");
}

void MainPanel::ShowPubStatusPanel() {
  pub_status_.Show();
  // The layout depends on whether the panel is visible, so it is done again after each change.
  Relayout();
}

void MainPanel::HidePubStatusPanel() {
  // Called for a panel already hidden, this skips the needless layout.
  if (!pub_status_.isVisible()) return;
  pub_status_.hide();
  Relayout();
}

void MainPanel::PostStatus() {
  // Leading blanks go first, then a space is put after each address, so the text sent can differ
  // from the text typed.
  const std::string text = InsertSpaceAfterUrls(TrimLeadingBlanks(pub_status_.edit().GetUtf8()));
  // The answer comes later, maybe after the panel is gone: then it changes nothing.
  QPointer<MainPanel> panel(this);
  // A failure shows in two ways: a false result at once, or a later callback with ok false. Both
  // end in the same balloon.
  const bool posted = PostToOwnFeed(client_.GetThreadPool(), text, [panel](bool ok) {
    if (panel && !ok) panel->ReportPostFailure();
  });
  if (!posted) ReportPostFailure();
  // The panel closes without waiting for the answer, even when the post could not be started.
  HidePubStatusPanel();
}

void MainPanel::ReportPostFailure() {
  client_.ShowBalloon(appdata::Translate("Publish status"), appdata::Translate("Fail"),
                      kPostFailureBalloonSeconds);
}

}  // namespace jwtalk
