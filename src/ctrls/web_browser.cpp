/*
 * Hands web addresses to the desktop's browser after one check that callers can also make on their
 * own through IsWebUrl.
 */
#include "ctrls/web_browser.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

namespace ctrls {

bool IsWebUrl(const QString& text) {
  // Strict mode makes a malformed address invalid instead of letting QUrl repair it.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool LaunchWebBrowser(const QString& text) {
  if (!IsWebUrl(text)) {
    // Only the scheme's first 16 characters reach the log.
    qWarning().noquote() << "web browser: refused a link that is no web address (scheme"
                         << QUrl(text).scheme().left(16) << ")";
    return false;
  }
  const QUrl url(text, QUrl::StrictMode);
  const bool opened = QDesktopServices::openUrl(url);
  qInfo().noquote() << "web browser:" << (opened ? "opened" : "could not open") << "a page on"
                    << url.host();
  return opened;
}

}  // namespace ctrls
