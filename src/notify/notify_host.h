#pragma once

namespace jwtalk {

class NotifyData;

// A toast host window as the notification session drives it: it pages through the session's
// queue (read and reordered in place) and calls the close callback it was made with from its
// close, after which the session deletes it.
class NotifyHost {
 public:
  virtual ~NotifyHost() = default;

  // Shows the host, starting at the first queued record; false when it could not open.
  virtual bool Open() = 0;
  [[nodiscard]] virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // A record was appended to the queue while the host is open.
  virtual void AddData(NotifyData* record) = 0;
  // The record at `index` was taken out of the queue (and is about to be deleted).
  virtual void OnDataRemoved(int index) = 0;
};

}  // namespace jwtalk
