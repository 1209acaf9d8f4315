// Torrent files as the BitTorrent layer opens them.
#include "fuzz/fuzz_support.h"
#include "platform/bt/torrent_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchFolder& scratch = fuzz::ScratchFolder::Get();
  bt::OpenTorrentFile(scratch.Write("input.torrent", fuzz::AsText(data, size)));
  return 0;
}
