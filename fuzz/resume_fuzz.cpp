// Resume files as the BitTorrent layer loads them: read, checked against the torrent's info
// hashes, then merged with the torrent into the parameters of a download.
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/bt/resume_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::Get();
  const std::filesystem::path file = scratch.Write("input.resume", fuzz::AsText(data, size));
  const std::optional<std::vector<char>> bytes = bt::ReadWholeFile(file);
  if (!bytes) return 0;
  lt::error_code error;
  lt::add_torrent_params resumed = lt::read_resume_data(*bytes, error);
  if (error) return 0;
  // What the layer keeps of a resume file it accepts is written back as resume data.
  try {
    lt::write_resume_data_buf(resumed);
  } catch (const std::exception&) {
  }
  return 0;
}
