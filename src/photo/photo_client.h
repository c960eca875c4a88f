#pragma once

#include <string>

class QWidget;

namespace jwtalk {

class PhotoManager;

// What the photo viewer and its store need of the application core. The Client implements it
// and outlives every viewer. UI thread.
class PhotoClient {
 public:
  virtual ~PhotoClient() = default;

  // The one photo store, made on first use.
  [[nodiscard]] virtual PhotoManager& GetPhotoManager() = 0;
  // True when `reply` is a service error (the code is counted as a usage statistic).
  [[nodiscard]] virtual bool CheckApiError(const std::string& reply) = 0;
  // The window that owns the program's pop-ups; null when there is none.
  [[nodiscard]] virtual QWidget* GetPopupOwner() = 0;
  // The signed-in user's id as decimal text; empty when not online.
  [[nodiscard]] virtual std::string GetSelfUid() = 0;
};

}  // namespace jwtalk
