#pragma once

#include "ctrls/button.h"
#include "photo/feed_image_pannel.h"

namespace jwtalk {

// The picture side of a story with several photos: the story picture panel with a previous and
// a next button over the big picture that page through the story's photos without waiting
// again, and a viewer that opens at the photo shown. UI thread.
class FeedMultiImagePannel : public FeedImagePannel {
 public:
  explicit FeedMultiImagePannel(ImageViewManager* viewer, QWidget* parent = nullptr);
  ~FeedMultiImagePannel() override;

  void SetState(int state) override;
  void OpenViewer() override;

  // Shows the story's photo at `index`; an index outside its photos changes nothing.
  void ShowPhoto(int index);
  void ShowPrevious();
  void ShowNext();

  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] ctrls::Button& previous_button() { return previous_; }
  [[nodiscard]] ctrls::Button& next_button() { return next_; }

 private:
  ctrls::Button previous_;
  ctrls::Button next_;
  int index_ = 0;
};

}  // namespace jwtalk
