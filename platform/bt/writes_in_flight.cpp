/*
 * Counts each piece's writes still in flight and queues callbacks until that count drops to zero.
 * One mutex guards the map. A piece has an entry only while at least one write is outstanding, so
 * AfterWrites runs its callback at once for a piece without an entry.
 */
#include "platform/bt/writes_in_flight.h"

namespace bt {

void WritesInFlight::Started(Piece piece) {
  std::lock_guard lock(mutex_);
  ++pieces_[piece].in_flight;
}

void WritesInFlight::Completed(Piece piece) {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    auto it = pieces_.find(piece);
    // A Completed with no matching Started finds no entry and does nothing.
    if (it == pieces_.end()) return;
    if (--it->second.in_flight > 0) return;
    due = std::move(it->second.held);
    pieces_.erase(it);
  }
  // Held callbacks run after the lock is released, so a callback may call back into this object
  // without deadlocking on the non-recursive mutex.
  for (auto& deliver : due) deliver();
}

void WritesInFlight::AfterWrites(Piece piece, std::function<void()> deliver) {
  {
    std::lock_guard lock(mutex_);
    auto it = pieces_.find(piece);
    if (it != pieces_.end()) {
      it->second.held.push_back(std::move(deliver));
      return;
    }
  }
  deliver();
}

int WritesInFlight::InFlight(Piece piece) const {
  std::lock_guard lock(mutex_);
  auto it = pieces_.find(piece);
  return it == pieces_.end() ? 0 : it->second.in_flight;
}

}  // namespace bt
