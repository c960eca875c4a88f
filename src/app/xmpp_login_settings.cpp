/*
 * Turns an account and the application settings into the settings of one XMPP log-in. Credentials
 * and the chat endpoint are filled in first; the proxy part follows only when the settings ask for
 * it, so a direct connection returns early.
 */
#include "app/xmpp_login_settings.h"

#include "app/chat_endpoint.h"
#include "config/config_impl.h"
#include "net/jid.h"
#include "storage/common_accounts.h"

#include <QString>

namespace jwtalk {

net::XmppClientSettings BuildXmppLoginSettings(const LoginInfo& login,
                                               const jwbase::ConfigImpl& app_config) {
  net::XmppClientSettings settings;
  // A saved digest wins over the password, which is read only when there is none.
  settings.set_pass(net::CryptString(login.pwdmd5.empty() ? login.password.Reveal()
                                                          : "md5_" + login.pwdmd5.Reveal()));
  // The lower-casing goes through QString, so letters beyond ASCII in a UTF-8 name change too;
  // without a name, the part of the JID before the "@" is used.
  settings.set_user(login.name.empty()
                        ? net::Jid(login.jid).node()
                        : QString::fromStdString(login.name).toLower().toStdString());
  settings.set_resource(kLoginResource);
  const ChatEndpoint endpoint = ReadChatEndpoint(app_config);
  settings.set_host(endpoint.domain);
  settings.set_use_tls(net::TLS_ENABLED);
  settings.set_allow_plain(true);
  settings.set_server(net::SocketAddress(endpoint.server, endpoint.port));

  int proxy_type = 0;
  (void)app_config.GetValue("proxy.type", proxy_type);
  // Only type 1 uses a proxy; any other number connects directly.
  if (proxy_type != 1) {
    return settings;
  }
  const std::string proxy_host = app_config.GetString("proxy.host");
  int proxy_port = 0;
  (void)app_config.GetValue("proxy.port", proxy_port);
  // Host and port count only as a pair: a host with port 0 sets no proxy address.
  if (!proxy_host.empty() && proxy_port != 0) {
    settings.set_proxy(net::PROXY_HTTPS);
    settings.set_proxy_host(proxy_host);
    settings.set_proxy_port(proxy_port);
  }
  if (app_config.GetBool("proxy.auth")) {
    settings.set_use_proxy_auth(true);
    settings.set_proxy_user(app_config.GetString("proxy.username"));
    settings.set_proxy_pass(net::CryptString(app_config.GetString("proxy.passwd")));
  }
  return settings;
}

}  // namespace jwtalk
