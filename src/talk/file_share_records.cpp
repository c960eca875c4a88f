/*
 * Each record passes its own fields to the matching signal of the group; the slots run within
 * Raise, so the record still exists while they read its fields.
 */
#include "talk/file_share_records.h"

#include "talk/pump_signal_group.h"

namespace jwtalk {

void fs_offer::Raise(PumpSignalGroup& signals) const { signals.SignalFileShareOffer(offer); }

void fs_state::Raise(PumpSignalGroup& signals) const {
  signals.SignalFileShareState(session, state);
}

void fs_progress::Raise(PumpSignalGroup& signals) const {
  signals.SignalFileShareProgress(session, bytes);
}

void fs_nextfile::Raise(PumpSignalGroup& signals) const {
  signals.SignalFileShareNextFile(session, name, size);
}

void fs_rename::Raise(PumpSignalGroup& signals) const {
  signals.SignalFileShareRename(session, name);
}

}  // namespace jwtalk
