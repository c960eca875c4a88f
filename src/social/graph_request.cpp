/*
 * Builds FQL addresses, runs blocking GET and POST requests and takes the "data" out of the
 * replies. A query goes from FqlUrlForQuery through FqlQueryBlocking to HttpGetBody, and the body
 * passes the error check before its data is read. Failures come back as an empty body or null
 * data, so a caller cannot tell a failed request from a reply without data.
 */
#include "social/graph_request.h"

#include "base/http_req.h"
#include "base/jwapi/json_text.h"
#include "base/jwapi/url_codec.h"
#include "base/stat_tool.h"
#include "social/fb_user_config_info.h"
#include "social/graph_settings.h"

#include <QCoreApplication>
#include <QThread>

#include <cassert>

namespace kerv {
namespace {

bool OnUiThread() {
  // Without an application object no thread counts as the UI thread, and an error code is then
  // dropped unreported.
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// The statistics object lives on the UI thread; a worker's report goes there.
void ReportApiErrorCode(int code) {
  // The code is captured by value because the queued call can run after this function has
  // returned.
  auto report = [code] {
    jwbase::StatToolWithTimeEx& tool = jwbase::GetStatTool();
    tool.SetParam("apierrorcode", code);
    tool.Report();
  };
  if (OnUiThread()) {
    report();
  } else if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, report, Qt::QueuedConnection);
  }
}

}  // namespace

std::string FqlUrlForQuery(std::string& query) {
  // The encoding is done in place, so a second call with the same string would encode it twice:
  // "=" becomes "%3D", then "%253D".
  query = jwapi::UrlEncodeString(query);
  return GetGraphSettings().graph_api + "/fql?q=" + query +
         "&access_token=" + FBUserConfigInfo::Instance().GetAccessToken();
}

// False does not mean a good reply: empty or unparsable text and an error whose code is text or 0
// give false too. Checking the same reply twice reports its code twice.
bool CheckGraphError(const std::string& reply) {
  if (reply.empty()) {
    return false;
  }
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value) || !value.isObject()) {
    return false;
  }
  const Json::Value& error = value["error"];
  if (!error.isObject()) {
    return false;
  }
  const Json::Value& code = error["code"];
  if (!code.isInt() || code.asInt() == 0) {
    return false;
  }
  ReportApiErrorCode(code.asInt());
  return true;
}

namespace {

// Runs the prepared `request` on the calling thread: the body for status 200, else "".
std::string BodyOfOk(jwbase::HttpReq& request) {
  assert(!OnUiThread() && "a blocking request on the UI thread");
  request.Perform();
  if (request.GetStatus() != 200) {
    return {};
  }
  (void)request.ReadResponse();
  // The error is asked for after the read, since reading can still fail after status 200; such a
  // body is dropped.
  return request.GetError() == 0 ? request.GetBody() : std::string();
}

}  // namespace

std::string HttpGetBody(const std::string& url, std::size_t max_bytes) {
  jwbase::HttpReq request;
  request.max_response_bytes = max_bytes;
  request.SetUrl(url.c_str());
  request.SetVerb("GET");
  return BodyOfOk(request);
}

std::string HttpPostFormBody(const std::string& url, const std::string& form) {
  jwbase::HttpReq request;
  request.SetUrl(url.c_str());
  request.SetVerb("POST");
  request.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  request.SetPostData(form);
  return BodyOfOk(request);
}

Json::Value FqlQueryBlocking(const std::string& fql_url) {
  return GraphReplyData(HttpGetBody(fql_url));
}

std::string MultiqueryResultName(const Json::Value& result) {
  // JsonCpp throws when an array or a text is indexed by name, hence the test for an object.
  const Json::Value& name = result.isObject() ? result["name"] : Json::Value::nullSingleton();
  return name.isString() ? name.asString() : std::string();
}

Json::Value GraphReplyData(const std::string& reply) {
  if (CheckGraphError(reply)) {
    return Json::Value();
  }
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value) || !value.isObject()) {
    return Json::Value();
  }
  return value["data"];
}

}  // namespace kerv
