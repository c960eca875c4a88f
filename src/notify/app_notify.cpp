/*
 * Builds the caption once at construction, and converts the notice's HTML to QTF whenever a
 * control is created.
 */
#include "notify/app_notify.h"

#include "notify/app_notice_qtf.h"
#include "notify/app_notify_ctrl.h"

namespace jwtalk {

AppNotifyData::AppNotifyData(const AppNotify& notice, NotifyClient* client)
    : client(client), notice(notice), caption(notice.name + "通知") {}

QWidget* AppNotifyData::CreateCtrl() {
  return new AppNotifyCtrl(client, AppNoticeToQtf(notice.msg), nullptr);
}

}  // namespace jwtalk
