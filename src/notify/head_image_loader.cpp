/*
 * Fills a label with a default picture at once and replaces it when a download succeeds. Start
 * creates the request, OnHeadBack decodes its answer, and both outcomes go through Show, where a
 * null image stands for the default picture.
 */
#include "notify/head_image_loader.h"

#include "appdata/image_lists.h"
#include "base/async_http_request.h"
#include "base/image_routines.h"
#include "net/logging.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace jwtalk {

HeadImageLoader::HeadImageLoader(QLabel& target, const char* default_name, bool rounded,
                                 std::string log_name)
    : target_(target),
      default_name_(default_name),
      rounded_(rounded),
      log_name_(std::move(log_name)) {
  Show(QImage());
}

HeadImageLoader::~HeadImageLoader() = default;  // a pending request goes unheard

void HeadImageLoader::Start(const std::string& url) {
  if (url.empty()) {
    return;
  }
  // Replacing the pointer destroys an earlier request, so the label follows only the latest
  // address.
  request_ = std::make_unique<jwbase::AsyncHttpRequest>();
  request_->SetUrl(url);
  request_->set_no_redirect(true);
  request_->SignalComplete.connect(this, &HeadImageLoader::OnHeadBack);
  request_->Start();
}

void HeadImageLoader::OnHeadBack(int status, const std::string& body) {
  QImage image;
  if (status == 200) {
    if (!log_name_.empty()) {
      net::LogLine(net::LogSeverity::kVerbose) << log_name_ << "::OnHeadBack: Download Successed!";
    }
    // Undecodable data leaves the image null, so a 200 answer with a bad body ends in the default
    // picture too.
    image.loadFromData(reinterpret_cast<const uchar*>(body.data()), static_cast<int>(body.size()));
    if (!image.isNull() && !log_name_.empty()) {
      net::LogLine(net::LogSeverity::kVerbose) << log_name_ << "::OnHeadBack: Download Successed!";
    }
  } else if (!log_name_.empty()) {
    net::LogLine(net::LogSeverity::kVerbose) << log_name_ << "::OnHeadBack: Download Failed!";
  }
  Show(image);
  request_.reset();  // a request may be destroyed from its own completion
}

void HeadImageLoader::Show(const QImage& image) {
  // The label's width is read on each call, so the label must be sized before construction, which
  // already draws.
  const int side = target_.width();
  const QImage picture = image.isNull() ? appdata::ApplicationRes().Get(default_name_) : image;
  QImage head = jwbase::MakeSquareAvatar(picture, side);
  if (rounded_) {
    head = jwbase::RoundCorners(head);
  }
  target_.setPixmap(QPixmap::fromImage(head));
}

}  // namespace jwtalk
