// The writes of each piece still on their way to the disk, and the hash results that wait for
// them. libtorrent hashes a piece on other threads than those that write it: a hash can come
// back before the completion of a write to the same piece. A piece that failed its hash is
// then opened for download again, the late write's completion marks its block finished, and
// the piece is never asked for again. Holding each hash result until the piece's writes have
// completed keeps libtorrent's own order: writes done, then the verdict.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace bt {

class WritesInFlight {
 public:
  using Piece = std::pair<std::int32_t, std::int32_t>;  // storage, piece index

  // A write to `piece` was handed to the disk.
  void Started(Piece piece);
  // The completion of a write to `piece` has run; the last one runs the results held for it.
  void Completed(Piece piece);
  // Runs `deliver` now when no write to `piece` is in flight, else after the last completes.
  void AfterWrites(Piece piece, std::function<void()> deliver);

  int InFlight(Piece piece) const;

 private:
  struct Writes {
    int in_flight = 0;
    std::vector<std::function<void()>> held;
  };

  mutable std::mutex mutex_;
  std::map<Piece, Writes> pieces_;
};

}  // namespace bt
