#pragma once

#include <QString>

namespace ctrls {

// Opens `url` in the user's web browser (also known to callers as OpenWebPage). Only http and
// https addresses with a host are opened: anything else (javascript:, file:, a bare word) is
// refused and logged. The host is logged, never the query. Answers whether the desktop took it.
bool LaunchWebBrowser(const QString& url);

// Whether LaunchWebBrowser would open `url`.
[[nodiscard]] bool IsWebUrl(const QString& url);

}  // namespace ctrls
