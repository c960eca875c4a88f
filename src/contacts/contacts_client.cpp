/*
 * Opens an address on the desktop only if it parses strictly as mailto; others are dropped
 * silently.
 */
#include "contacts/contacts_client.h"

#include <QDesktopServices>
#include <QUrl>

namespace contacts {

void ContactsClient::OpenMailto(const std::string& mailto_url) {
  const QUrl url(QString::fromStdString(mailto_url), QUrl::StrictMode);
  // QUrl lower-cases the scheme, so "MAILTO:" passes too.
  if (url.isValid() && url.scheme() == QStringLiteral("mailto")) {
    QDesktopServices::openUrl(url);
  }
}

}  // namespace contacts
