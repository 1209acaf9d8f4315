// The session's disk layer: libtorrent's memory-mapped back end for downloads whose files
// are fully allocated up front on a file system that can reserve the space, its plain
// read/write (posix) back end for every other. A write into a mapping whose page the file
// system cannot supply is a SIGBUS; reserved space never runs out, so a full disk shows as
// the failed allocation, a file error.
#pragma once

#include <filesystem>
#include <memory>

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/io_context.hpp>
#include <libtorrent/performance_counters.hpp>
#include <libtorrent/settings_pack.hpp>

namespace bt {

// A disk_io_constructor for lt::session_params.
std::unique_ptr<lt::disk_interface> ReservingDiskIo(lt::io_context& context,
                                                    lt::settings_interface const& settings,
                                                    lt::counters& counters);

// Whether the file system of `folder` (or of its nearest existing parent) reserves space for
// a file (fallocate): false where it cannot, or where no file can be made there.
bool FileSystemReservesSpace(const std::filesystem::path& folder);

}  // namespace bt
