#pragma once

namespace ctrls {

class AsyncImageCtrl;

// What a container that lays out embedded controls itself (a table cell) implements to hear
// that an embedded picture needs another size; the "_aic" object looks for it on the parent it
// is attached to. UI thread.
class ObjectSizeChangeHandler {
 public:
  virtual void OnObjectSizeChange(AsyncImageCtrl& ctrl) = 0;

 protected:
  ~ObjectSizeChangeHandler() = default;
};

// Registers the rich-text object type "_aic": text data "width height mode source [link
// [tip]]" embeds a live AsyncImageCtrl. Start-up calls it once before any text is read;
// later calls do nothing.
void RegisterAsyncImageCtrlType();

}  // namespace ctrls
