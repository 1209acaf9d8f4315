// The volumes of a set handed to libarchive one after the other, read in blocks of a size the
// caller chooses: small ones when only the headers are wanted (what lies between them is
// passed over by seeking, never read), large ones when the data is unpacked. Every byte of a
// volume is read at most once.
#pragma once

#include <archive.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

namespace unrar {

class VolumeReader {
 public:
  VolumeReader(std::vector<std::filesystem::path> volumes, std::size_t block_size);
  ~VolumeReader();
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // archive_read_open1 on `reader` with this object's callbacks; the result of that call.
  // This object must outlive the reader's use and its archive_read_free.
  int Open(struct archive* reader);

 private:
  struct Volume;
  static int OpenVolume(struct archive* reader, void* data);
  static la_ssize_t Read(struct archive* reader, void* data, const void** block);
  static la_int64_t Skip(struct archive* reader, void* data, la_int64_t request);
  static la_int64_t Seek(struct archive* reader, void* data, la_int64_t offset, int whence);
  static int Close(struct archive* reader, void* data);
  static int Switch(struct archive* reader, void* from, void* to);

  std::vector<std::unique_ptr<Volume>> volumes_;
  std::vector<char> buffer_;  // the block last read, shared by the volumes
};

}  // namespace unrar
