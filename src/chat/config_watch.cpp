/*
 * Forwards the key and value of changes in either configuration to one handler, which is not told
 * which configuration changed.
 */
#include "chat/config_watch.h"

#include "config/config_impl.h"

namespace jwtalk {

ConfigWatch::ConfigWatch(Handler handler) : handler_(std::move(handler)) {
  jwbase::AppConfig().changed.connect(this, &ConfigWatch::OnChanged);
  jwbase::UserConfig().changed.connect(this, &ConfigWatch::OnChanged);
}

void ConfigWatch::OnChanged(const std::string& key, const std::string& value) {
  if (handler_) {
    handler_(key, value);
  }
}

}  // namespace jwtalk
