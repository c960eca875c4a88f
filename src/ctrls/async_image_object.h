#pragma once

#include <string>

namespace ctrls {

class AsyncImageCtrl;

// What a container that hosts embedded controls on itself and lays them out (a table cell)
// implements: the "_aic" object attached to it reports that its picture needs another size,
// and the picture's link clicks. UI thread.
class EmbeddedCtrlHost {
 public:
  virtual void OnObjectSizeChange(AsyncImageCtrl& ctrl) = 0;
  virtual void OnObjectLink(const std::string& link) = 0;

 protected:
  ~EmbeddedCtrlHost() = default;
};

// Registers the rich-text object type "_aic": text data "width height mode source [link
// [tip]]" embeds a live AsyncImageCtrl. Start-up calls it once before any text is read;
// later calls do nothing.
void RegisterAsyncImageCtrlType();

}  // namespace ctrls
