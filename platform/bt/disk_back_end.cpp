/*
 * A libtorrent disk layer that picks, per torrent, between the memory-mapped and the POSIX back
 * end, using the mapped one only for allocate mode on a file system where fallocate works. It
 * hands libtorrent its own storage indexes and maps each to a back end and that back end's storage
 * in a slot table with a free list. Writes are counted per storage and piece in a shared
 * WritesInFlight, and each hash result is delivered only once that piece's writes have completed;
 * all other jobs are forwarded unchanged.
 */
#include "platform/bt/disk_back_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <libtorrent/mmap_disk_io.hpp>
#include <libtorrent/peer_request.hpp>
#include <libtorrent/posix_disk_io.hpp>

#include "platform/bt/writes_in_flight.h"

namespace bt {
namespace fs = std::filesystem;
namespace {

// A temporary file in `folder`, gone when closed.
int OpenProbe(const fs::path& folder) {
  // O_TMPFILE makes an unnamed file; where the file system refuses it, a named one is made and
  // unlinked at once so it still disappears on close.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = (folder / ".parvolo-reserve-XXXXXX").string();
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Forwards each storage to the back end chosen when it was added, and gives libtorrent the
// hash of a piece only once the piece's writes have completed. libtorrent calls a disk layer
// from its network thread only; the table is still guarded, as get_status may come from
// elsewhere.
class BackEndChoice final : public lt::disk_interface {
 public:
  // Both back ends are built up front, so the calls that go to both (stats, abort, submit,
  // settings) can rely on each being present.
  BackEndChoice(lt::io_context& context, lt::settings_interface const& settings,
                lt::counters& counters)
      : mapped_(lt::mmap_disk_io_constructor(context, settings, counters)),
        plain_(lt::posix_disk_io_constructor(context, settings, counters)) {}

  lt::storage_holder new_torrent(lt::storage_params const& params,
                                 std::shared_ptr<void> const& torrent) override {
    // Sparse mode always uses the plain back end, whatever the file system.
    const bool mapped =
        params.mode == lt::storage_mode_allocate && FileSystemReservesSpace(params.path);
    lt::disk_interface& back_end = mapped ? *mapped_ : *plain_;
    lt::storage_holder inner = back_end.new_torrent(params, torrent);
    std::lock_guard lock(mutex_);
    // Freed slots are reused last-in first-out: with slots 0 to 2 in use and 1 removed, the next
    // torrent gets 1.
    std::size_t index = storages_.size();
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      storages_.emplace_back();
    }
    storages_[index] = Storage{&back_end, std::move(inner)};
    // The holder carries this object, so dropping it later comes back here as remove_torrent with
    // the outer index.
    return lt::storage_holder(lt::storage_index_t(static_cast<std::int32_t>(index)), *this);
  }

  void remove_torrent(lt::storage_index_t index) override {
    lt::storage_holder inner;
    {
      std::lock_guard lock(mutex_);
      Storage& storage = storages_[Slot(index)];
      // The inner holder is moved out under the lock and dropped after it, so the back end's own
      // removal runs without mutex_ held.
      inner = std::move(storage.inner);
      storage.back_end = nullptr;
      free_.push_back(Slot(index));
    }
    inner.reset();  // the back end forgets the storage
  }

  void async_read(lt::storage_index_t storage, lt::peer_request const& request,
                  std::function<void(lt::disk_buffer_holder, lt::storage_error const&)> handler,
                  lt::disk_job_flags_t flags) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_read(inner, request, std::move(handler), flags);
  }
  bool async_write(lt::storage_index_t storage, lt::peer_request const& request,
                   char const* buffer, std::shared_ptr<lt::disk_observer> observer,
                   std::function<void(lt::storage_error const&)> handler,
                   lt::disk_job_flags_t flags) override {
    auto [back_end, inner] = Find(storage);
    // Counted before the write is submitted, so a hash requested after this call already sees it
    // pending.
    const WritesInFlight::Piece piece = Key(storage, request.piece);
    writes_->Started(piece);
    // The write's own handler runs first and only then is the piece's write marked completed.
    auto completed = [writes = writes_, piece, handler = std::move(handler)](lt::storage_error const& error) {
      handler(error);
      writes->Completed(piece);
    };
    return back_end->async_write(inner, request, buffer, std::move(observer), std::move(completed),
                                 flags);
  }
  void async_hash(lt::storage_index_t storage, lt::piece_index_t piece,
                  lt::span<lt::sha256_hash> v2, lt::disk_job_flags_t flags,
                  std::function<void(lt::piece_index_t, lt::sha1_hash const&,
                                     lt::storage_error const&)> handler) override {
    auto [back_end, inner] = Find(storage);
    // Only the handler is wrapped; the hash job itself is submitted at once, and just its result
    // waits for the piece's writes.
    back_end->async_hash(inner, piece, v2, flags, AfterWrites(Key(storage, piece), std::move(handler)));
  }
  void async_hash2(lt::storage_index_t storage, lt::piece_index_t piece, int offset,
                   lt::disk_job_flags_t flags,
                   std::function<void(lt::piece_index_t, lt::sha256_hash const&,
                                      lt::storage_error const&)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_hash2(inner, piece, offset, flags, AfterWrites(Key(storage, piece), std::move(handler)));
  }
  void async_move_storage(lt::storage_index_t storage, std::string path, lt::move_flags_t flags,
                          std::function<void(lt::status_t, std::string const&,
                                             lt::storage_error const&)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_move_storage(inner, std::move(path), flags, std::move(handler));
  }
  void async_release_files(lt::storage_index_t storage, std::function<void()> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_release_files(inner, std::move(handler));
  }
  void async_check_files(lt::storage_index_t storage, lt::add_torrent_params const* resume_data,
                         lt::aux::vector<std::string, lt::file_index_t> links,
                         std::function<void(lt::status_t, lt::storage_error const&)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_check_files(inner, resume_data, std::move(links), std::move(handler));
  }
  void async_stop_torrent(lt::storage_index_t storage, std::function<void()> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_stop_torrent(inner, std::move(handler));
  }
  void async_rename_file(lt::storage_index_t storage, lt::file_index_t index, std::string name,
                         std::function<void(std::string const&, lt::file_index_t,
                                            lt::storage_error const&)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_rename_file(inner, index, std::move(name), std::move(handler));
  }
  void async_delete_files(lt::storage_index_t storage, lt::remove_flags_t options,
                          std::function<void(lt::storage_error const&)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_delete_files(inner, options, std::move(handler));
  }
  void async_set_file_priority(
      lt::storage_index_t storage, lt::aux::vector<lt::download_priority_t, lt::file_index_t> priorities,
      std::function<void(lt::storage_error const&,
                         lt::aux::vector<lt::download_priority_t, lt::file_index_t>)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_set_file_priority(inner, std::move(priorities), std::move(handler));
  }
  void async_clear_piece(lt::storage_index_t storage, lt::piece_index_t piece,
                         std::function<void(lt::piece_index_t)> handler) override {
    auto [back_end, inner] = Find(storage);
    back_end->async_clear_piece(inner, piece, std::move(handler));
  }
  // Both back ends add their counts into the same counters.
  void update_stats_counters(lt::counters& counters) const override {
    plain_->update_stats_counters(counters);
    mapped_->update_stats_counters(counters);
  }
  // Can be called from a thread other than libtorrent's network thread, hence the locked Find.
  std::vector<lt::open_file_state> get_status(lt::storage_index_t storage) const override {
    auto [back_end, inner] = Find(storage);
    return back_end->get_status(inner);
  }
  void abort(bool wait) override {
    mapped_->abort(wait);
    plain_->abort(wait);
  }
  void submit_jobs() override {
    mapped_->submit_jobs();
    plain_->submit_jobs();
  }
  void settings_updated() override {
    mapped_->settings_updated();
    plain_->settings_updated();
  }

 private:
  struct Storage {
    lt::disk_interface* back_end = nullptr;
    lt::storage_holder inner;
  };

  // A hash handler that runs once the piece's writes have completed.
  template <typename Hash>
  std::function<void(lt::piece_index_t, Hash const&, lt::storage_error const&)> AfterWrites(
      WritesInFlight::Piece key,
      std::function<void(lt::piece_index_t, Hash const&, lt::storage_error const&)> handler) const {
    return [writes = writes_, key, handler = std::move(handler)](
               lt::piece_index_t index, Hash const& hash, lt::storage_error const& error) {
      // The index, hash and error are captured by value, since the back end's call may have
      // returned before the queued handler runs.
      writes->AfterWrites(key, [handler, index, hash, error] { handler(index, hash, error); });
    };
  }

  static WritesInFlight::Piece Key(lt::storage_index_t storage, lt::piece_index_t piece) {
    return {static_cast<std::int32_t>(storage), static_cast<std::int32_t>(piece)};
  }

  static std::size_t Slot(lt::storage_index_t index) {
    return static_cast<std::size_t>(static_cast<std::int32_t>(index));
  }

  // The lock is held only while copying the back end pointer and the inner index, not during the
  // forwarded job.
  std::pair<lt::disk_interface*, lt::storage_index_t> Find(lt::storage_index_t index) const {
    std::lock_guard lock(mutex_);
    const Storage& storage = storages_[Slot(index)];
    return {storage.back_end, static_cast<lt::storage_index_t>(storage.inner)};
  }

  std::unique_ptr<lt::disk_interface> mapped_;
  std::unique_ptr<lt::disk_interface> plain_;
  mutable std::mutex mutex_;
  std::vector<Storage> storages_;
  std::vector<std::size_t> free_;
  // Shared with the completion handlers, which may outlive a job's call.
  std::shared_ptr<WritesInFlight> writes_ = std::make_shared<WritesInFlight>();
};

}  // namespace

// Walks up to the nearest existing folder, since the torrent's folder may not exist yet: with only
// "/data" present, "/data/games/new" is probed in "/data". Reaching the root without a folder, or
// an empty relative path, gives false.
bool FileSystemReservesSpace(const fs::path& folder) {
  std::error_code ec;
  fs::path existing = folder;
  while (!existing.empty() && !fs::is_directory(existing, ec)) {
    const fs::path parent = existing.parent_path();
    if (parent == existing) return false;
    existing = parent;
  }
  if (existing.empty()) return false;
  const int fd = OpenProbe(existing);
  if (fd < 0) return false;
  // Mode 0 asks the file system to reserve 4096 real bytes; one without fallocate support fails
  // with an error outside the list below, giving false.
  const int error = ::fallocate(fd, 0, 0, 4096) == 0 ? 0 : errno;
  ::close(fd);
  // A full disk or a size limit still says the file system reserves space.
  return error == 0 || error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Has the signature libtorrent expects of a disk I/O constructor and returns the back-end choice
// above.
std::unique_ptr<lt::disk_interface> ReservingDiskIo(lt::io_context& context,
                                                    lt::settings_interface const& settings,
                                                    lt::counters& counters) {
  return std::make_unique<BackEndChoice>(context, settings, counters);
}

}  // namespace bt
