#pragma once

#include "net/sigslot.h"

#include <string>

class QWidget;

namespace jwtalk {

// One thing to pop up at the corner of the screen. Producers build a record with new and
// hand it to the notification session, which owns it from then on; the toast hosts know a
// record only through the operations below.
class NotifyData {
 public:
  NotifyData() = default;
  NotifyData(const NotifyData&) = delete;
  NotifyData& operator=(const NotifyData&) = delete;
  virtual ~NotifyData() = default;

  // The content control a toast shows for the record; null when it cannot be shown (the host
  // then drops the record).
  [[nodiscard]] virtual QWidget* CreateCtrl() = 0;
  // True: the control belongs to someone else and the host only lets go of it; false: the
  // host deletes it when it pages away or closes.
  [[nodiscard]] virtual bool KeepCtrl() const { return false; }
  // Whether the host offers its per-record menu (quiet mode, blocking the category).
  [[nodiscard]] virtual bool ShowBlockOption() const { return true; }
  // Above 0: shown right after the page on view, and auto-sliding stops on it.
  [[nodiscard]] virtual int Priority() const { return 0; }
  // The toast's title while the record is on view; null for none.
  [[nodiscard]] virtual const char* Caption() const { return nullptr; }
  [[nodiscard]] virtual std::string GetCategory() const { return {}; }
  // False: the session parks the record, calls Prepare once and waits for SignalReady.
  [[nodiscard]] virtual bool IsReady() { return true; }
  virtual void Prepare() {}
  // Called when SignalReady fired, before the record is submitted again.
  virtual void OnReady() {}

  // The category, or "others" for a record that names none: the key of every block setting
  // ("notify.block-" + key) and of every category look-up.
  [[nodiscard]] std::string GetCategoryOrOthers() const;

  // Fired once by a parked record that has become ready, with itself.
  sigslot::signal1<NotifyData*> SignalReady;
};

// A record the session never blocks: neither the category settings nor quiet mode hold it.
struct NotifyUpdate : public NotifyData {};

}  // namespace jwtalk
