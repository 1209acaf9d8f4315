/*
 * Feeds a list of volume files to libarchive through its multi-volume callbacks. Open registers
 * one Volume per path as callback data, in list order; libarchive then calls the static callbacks
 * with that Volume, and Switch closes one volume before opening the next. Each Volume tracks its
 * descriptor, the size seen at open and its read position. Every Read fills the one buffer owned
 * by the VolumeReader, so a returned block is overwritten by the next Read.
 */
#include "platform/unrar/volume_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace unrar {

struct VolumeReader::Volume {
  VolumeReader* owner = nullptr;
  std::filesystem::path path;
  int fd = -1;
  off_t size = 0;      // as opened
  off_t position = 0;  // where the next read starts
  ~Volume() {
    if (fd >= 0) ::close(fd);
  }
};

VolumeReader::VolumeReader(std::vector<std::filesystem::path> volumes, std::size_t block_size)
    : buffer_(std::max<std::size_t>(block_size, 512)) {
  for (std::filesystem::path& path : volumes) {
    auto volume = std::make_unique<Volume>();
    // Lets the static callbacks reach the shared buffer.
    volume->owner = this;
    volume->path = std::move(path);
    volumes_.push_back(std::move(volume));
  }
}

VolumeReader::~VolumeReader() = default;

int VolumeReader::Open(struct archive* reader) {
  if (volumes_.empty()) {
    archive_set_error(reader, ENOENT, "no volume to read");
    return ARCHIVE_FATAL;
  }
  for (const auto& volume : volumes_)
    if (archive_read_append_callback_data(reader, volume.get()) != ARCHIVE_OK) return ARCHIVE_FATAL;
  archive_read_set_open_callback(reader, OpenVolume);
  archive_read_set_read_callback(reader, Read);
  archive_read_set_skip_callback(reader, Skip);
  archive_read_set_seek_callback(reader, Seek);
  archive_read_set_close_callback(reader, Close);
  archive_read_set_switch_callback(reader, Switch);
  return archive_read_open1(reader);
}

int VolumeReader::OpenVolume(struct archive* reader, void* data) {
  auto* volume = static_cast<Volume*>(data);
  // An already open volume is kept as is, position included.
  if (volume->fd >= 0) return ARCHIVE_OK;
  volume->fd = ::open(volume->path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Anything but a regular file (a folder, a device) fails with EINVAL.
  if (volume->fd < 0 || ::fstat(volume->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = volume->fd < 0 ? errno : EINVAL;
    archive_set_error(reader, error, "cannot open the volume %s", volume->path.c_str());
    Close(reader, data);
    return ARCHIVE_FATAL;
  }
  volume->size = st.st_size;
  volume->position = 0;
  return ARCHIVE_OK;
}

la_ssize_t VolumeReader::Read(struct archive* reader, void* data, const void** block) {
  auto* volume = static_cast<Volume*>(data);
  std::vector<char>& buffer = volume->owner->buffer_;
  *block = buffer.data();
  for (;;) {
    // A result of 0 is the volume's end; an interrupted read is retried.
    const ssize_t n = ::read(volume->fd, buffer.data(), buffer.size());
    if (n >= 0) {
      volume->position += n;
      return n;
    }
    if (errno == EINTR) continue;
    archive_set_error(reader, errno, "cannot read the volume %s", volume->path.c_str());
    return -1;
  }
}

// Passes over data by seeking, never past the volume's end (the reader reads what is left).
la_int64_t VolumeReader::Skip(struct archive*, void* data, la_int64_t request) {
  auto* volume = static_cast<Volume*>(data);
  // Example: size 1000, position 900 and request 500 give a step of 100; at the end, or when lseek
  // fails, 0 is returned and nothing moves.
  const la_int64_t step = std::min<la_int64_t>(request, volume->size - volume->position);
  if (step <= 0 || ::lseek(volume->fd, step, SEEK_CUR) < 0) return 0;
  volume->position += step;
  return step;
}

la_int64_t VolumeReader::Seek(struct archive* reader, void* data, la_int64_t offset, int whence) {
  auto* volume = static_cast<Volume*>(data);
  const off_t at = ::lseek(volume->fd, offset, whence);
  if (at < 0) {
    archive_set_error(reader, errno, "cannot seek in the volume %s", volume->path.c_str());
    return ARCHIVE_FATAL;
  }
  // Kept in step so that Skip's bound stays right.
  volume->position = at;
  return at;
}

int VolumeReader::Close(struct archive*, void* data) {
  auto* volume = static_cast<Volume*>(data);
  if (volume->fd >= 0) ::close(volume->fd);
  volume->fd = -1;
  return ARCHIVE_OK;
}

int VolumeReader::Switch(struct archive* reader, void* from, void* to) {
  if (from != nullptr) Close(reader, from);
  return to == nullptr ? ARCHIVE_OK : OpenVolume(reader, to);
}

}  // namespace unrar
