/*
 * Replaces an empty category with "others", a key the category table holds.
 */
#include "notify/notify_data.h"

namespace jwtalk {

std::string NotifyData::GetCategoryOrOthers() const {
  std::string category = GetCategory();
  return category.empty() ? std::string("others") : category;
}

}  // namespace jwtalk
