/*
 * Answers the application's fixed pictures by handing the index on to the ApplicationRes list.
 */
#include "appdata/app_images.h"

#include "appdata/image_lists.h"

namespace appdata {

QImage GetAppImage(int index) { return ApplicationRes().Get(index); }

}  // namespace appdata
