#pragma once

namespace jwtalk {

class FeedCtrlBase;

// The layout of the story item in a picture or video story window: the content table right
// of the head picture, the info bar under it and the comment list at the bottom, stacked from
// 11 pixels down; the part after the content starts 6 pixels under the content, or under the
// head picture when that reaches lower. Answers the item's height.
int LayoutPicVideoParts(FeedCtrlBase& item);

}  // namespace jwtalk
