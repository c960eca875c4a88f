#pragma once

#include "net/sigslot.h"

#include <memory>
#include <string>

class QImage;
class QLabel;

namespace jwbase {
class AsyncHttpRequest;
}  // namespace jwbase

namespace jwtalk {

// The friend's photo in the head image of a notification control: the default application
// picture at once, the photo (square, at the label's width, corners faded when `rounded`) once
// its download ends with a picture. The request is the loader's: it delivers on the UI thread,
// and destroying the loader (with its control) cancels it. `log_name` names the control in the
// verbose log; empty logs nothing.
class HeadImageLoader : public sigslot::has_slots<> {
 public:
  HeadImageLoader(QLabel& target, const char* default_name, bool rounded, std::string log_name);
  ~HeadImageLoader() override;
  HeadImageLoader(const HeadImageLoader&) = delete;
  HeadImageLoader& operator=(const HeadImageLoader&) = delete;

  // Nothing for an empty address: the default picture stays.
  void Start(const std::string& url);
  [[nodiscard]] bool pending() const { return request_ != nullptr; }

 private:
  void OnHeadBack(int status, const std::string& body);
  void Show(const QImage& image);

  QLabel& target_;
  const char* default_name_;
  bool rounded_;
  std::string log_name_;
  std::unique_ptr<jwbase::AsyncHttpRequest> request_;
};

}  // namespace jwtalk
