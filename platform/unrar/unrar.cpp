#include "platform/unrar/unrar.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/unrar/confined_folder.h"
#include "platform/unrar/volume_names.h"
#include "platform/unrar/volume_reader.h"
#include "platform/win/code_page.h"
#include "platform/win/host_folder_index.h"
#include "platform/win/paths.h"

namespace unrar {
namespace fs = std::filesystem;

class Archive {
 public:
  std::unique_ptr<VolumeReader> volumes;  // outlives the reader
  struct archive* reader = nullptr;
  struct archive_entry* entry = nullptr;  // the entry whose header was read last
  bool entry_pending = false;             // the first header, read by the open
  int first_result = ARCHIVE_OK;
  bool processed = true;  // the current entry's data was skipped or unpacked
  std::int64_t last_position = -1;  // where the last header began
  UnrarCallback callback = nullptr;
  std::intptr_t user_data = 0;
  std::string error;
  std::unique_ptr<ConfinedFolder> folder;
  std::string folder_path;  // the destination `folder` was looked up for
  std::unique_ptr<win::HostFolderIndex> index;  // the host's names below the folder
  ExtractionLimits limits;
  std::uint64_t entries_unpacked = 0;
  std::uint64_t bytes_unpacked = 0;
  std::vector<char> buffer;

  ~Archive() {
    if (reader != nullptr) archive_read_free(reader);
  }
};

namespace {

// Listing reads little more than the headers (the data between them is passed over by
// seeking); unpacking reads the data in large blocks.
constexpr std::size_t kListBlockSize = 1024;
constexpr std::size_t kUnpackBlockSize = 256 * 1024;

// libarchive converts names through the thread's locale: UTF-8 while it works for us, so that
// names and link targets in any script come through whatever the program's locale is.
class Utf8Locale {
 public:
  Utf8Locale() {
    // Made once: making a locale maps its data from disk every time.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

std::optional<fs::path> HostPathOf(const std::string& ansi_path) {
  return win::ToHostPath(win::DecodeCodePage(win::GetACP(), ansi_path));
}

std::string LibraryError(struct archive* reader) {
  const char* text = archive_error_string(reader);
  return text == nullptr ? "unknown error" : text;
}

bool IsEncrypted(struct archive* reader, struct archive_entry* entry) {
  return (entry != nullptr && (archive_entry_is_data_encrypted(entry) ||
                               archive_entry_is_metadata_encrypted(entry))) ||
         archive_read_has_encrypted_entries(reader) > 0;
}

bool MentionsEncryption(const std::string& text) {
  return text.find("ncrypt") != std::string::npos || text.find("assword") != std::string::npos;
}

// A failure while reading a header or data: encrypted, or damaged.
int ReadFailure(Archive* archive) {
  archive->error = LibraryError(archive->reader);
  if (IsEncrypted(archive->reader, nullptr) || MentionsEncryption(archive->error))
    return ERAR_MISSING_PASSWORD;
  return ERAR_BAD_DATA;
}

// The entry's name in UTF-8.
std::string EntryName(struct archive_entry* entry) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  if (utf8 != nullptr && *utf8 != '\0') return utf8;
  if (const wchar_t* wide = archive_entry_pathname_w(entry); wide != nullptr && *wide != L'\0')
    return win::EncodeCodePage(win::kCodePageUtf8, wide);
  const char* name = archive_entry_pathname(entry);
  return name == nullptr ? std::string() : name;
}

// The data of the current entry into `fd`, block by block, each reported to the callback;
// nothing is written past `limit` bytes.
int CopyData(Archive* archive, int fd, std::uint64_t limit) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int result = archive_read_data_block(archive->reader, &block, &size, &offset);
    if (result == ARCHIVE_EOF) return ERAR_SUCCESS;
    if (result < ARCHIVE_WARN) return ReadFailure(archive);
    const auto start = static_cast<std::uint64_t>(offset);
    if (offset < 0 || start > limit || size > limit - start) {
      archive->error = "its data grows past the size its header records";
      return ERAR_BAD_DATA;
    }
    const char* bytes = static_cast<const char*>(block);
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = ::pwrite(fd, bytes + written, size - written, offset + static_cast<off_t>(written));
      if (n < 0) {
        if (errno == EINTR) continue;
        archive->error = std::string("cannot write: ") + std::strerror(errno);
        return ERAR_EWRITE;
      }
      written += static_cast<std::size_t>(n);
    }
    if (archive->callback != nullptr &&
        archive->callback(UCM_PROCESSDATA, archive->user_data, reinterpret_cast<std::intptr_t>(block),
                          static_cast<std::intptr_t>(size)) == -1) {
      archive->error = "stopped by the caller";
      return ERAR_UNKNOWN;
    }
  }
}

// The entry's name parts as the host spells them: a name that exists in another letter case
// is reused, as Windows would.
std::vector<std::string> HostParts(win::HostFolderIndex& index, const std::vector<std::string>& parts) {
  std::vector<std::string> host;
  fs::path folder = index.base();
  for (const std::string& part : parts) {
    fs::path child = index.Child(folder, win::DecodeCodePage(win::kCodePageUtf8, part));
    host.push_back(child.filename().string());
    folder = std::move(child);
  }
  return host;
}

// Tells the index about the folders and the name an entry made.
void RecordMade(win::HostFolderIndex& index, const std::vector<std::string>& parts) {
  fs::path folder = index.base();
  for (const std::string& part : parts) {
    index.Added(folder, part);
    folder /= part;
  }
}

int Unpack(Archive* archive, const std::string& dest_path) {
  struct archive_entry* entry = archive->entry;
  const std::string name = EntryName(entry);
  if (IsEncrypted(archive->reader, entry)) {
    archive->error = "refused the encrypted entry " + name + " (no password is asked for)";
    return ERAR_MISSING_PASSWORD;
  }
  // The destination is looked up on the host once for all the entries unpacked into it.
  if (!archive->folder || archive->folder_path != dest_path) {
    const std::optional<fs::path> root = HostPathOf(dest_path);
    if (!root) {
      archive->error = "the folder " + dest_path + " is on no drive";
      return ERAR_ECREATE;
    }
    if (!archive->folder || archive->folder->root() != *root) {
      archive->folder_path.clear();
      archive->folder = std::make_unique<ConfinedFolder>(*root);
      archive->index = std::make_unique<win::HostFolderIndex>(*root);
      if (!archive->folder->ok()) {
        archive->error = archive->folder->error();
        archive->folder.reset();
        archive->index.reset();
        return ERAR_ECREATE;
      }
    }
    archive->folder_path = dest_path;
  }
  ConfinedFolder& folder = *archive->folder;
  win::HostFolderIndex& index = *archive->index;
  std::optional<std::vector<std::string>> parts = SafeEntryParts(name);
  if (!parts) {
    archive->error = "refused the entry \"" + name + "\": its name leaves the target folder";
    return ERAR_ECREATE;
  }
  if (++archive->entries_unpacked > archive->limits.max_entries) {
    archive->error = "refused the entry \"" + name + "\": the archive holds more than " +
                     std::to_string(archive->limits.max_entries) + " entries";
    return ERAR_ECREATE;
  }
  *parts = HostParts(index, *parts);
  if (const char* hardlink = archive_entry_hardlink(entry)) {
    const std::optional<std::vector<std::string>> target = SafeEntryParts(hardlink);
    if (!target) {
      archive->error = "refused the hard link \"" + name + "\": it leads out of the target folder";
      return ERAR_ECREATE;
    }
    if (!folder.MakeHardlink(*parts, HostParts(index, *target))) {
      archive->error = folder.error();
      return ERAR_ECREATE;
    }
    RecordMade(index, *parts);
    return archive_read_data_skip(archive->reader) < ARCHIVE_WARN ? ReadFailure(archive) : ERAR_SUCCESS;
  }
  const mode_t type = archive_entry_filetype(entry);
  if (type == AE_IFDIR) {
    if (!folder.MakeFolder(*parts)) {
      archive->error = folder.error();
      return ERAR_ECREATE;
    }
    RecordMade(index, *parts);
    return ERAR_SUCCESS;
  }
  if (type == AE_IFLNK) {
    const char* target = archive_entry_symlink(entry);
    if (!folder.MakeSymlink(*parts, target == nullptr ? "" : target)) {
      archive->error = folder.error();
      return ERAR_ECREATE;
    }
    RecordMade(index, *parts);
    return archive_read_data_skip(archive->reader) < ARCHIVE_WARN ? ReadFailure(archive) : ERAR_SUCCESS;
  }
  if (type != AE_IFREG && type != 0) {
    archive->error = "refused the entry \"" + name + "\": not a file, folder or link";
    return ERAR_ECREATE;
  }
  // The recorded size bounds the entry, what is left of the total bounds the archive.
  const std::uint64_t total = archive->limits.max_total_bytes;
  const std::uint64_t left = total - std::min(archive->bytes_unpacked, total);
  const std::uint64_t recorded =
      archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : left;
  if (recorded > left) {
    archive->error = "refused the entry \"" + name + "\": the archive unpacks to more than " +
                     std::to_string(total) + " bytes";
    return ERAR_ECREATE;
  }
  // Owner read and write always; the executable bits as the archive gives them.
  const mode_t mode = (archive_entry_perm(entry) & 0755) | 0600;
  const int fd = folder.CreateFile(*parts, mode);
  if (fd < 0) {
    archive->error = folder.error();
    return ERAR_ECREATE;
  }
  RecordMade(index, *parts);
  int result = CopyData(archive, fd, recorded);
  struct stat written {};
  const bool measured = ::fstat(fd, &written) == 0;
  if (measured) archive->bytes_unpacked += static_cast<std::uint64_t>(written.st_size);
  // The reader may end an entry early without an error (a RAR 5 entry running past the last
  // volume it was given): the file must have the size its header records.
  if (result == ERAR_SUCCESS && archive_entry_size_is_set(entry) &&
      (!measured || static_cast<std::uint64_t>(written.st_size) != recorded)) {
    archive->error = "its data ends after " + (measured ? std::to_string(written.st_size) : std::string("?")) +
                     " of the " + std::to_string(recorded) + " bytes its header records (a volume is missing?)";
    result = ERAR_BAD_DATA;
  }
  if (result == ERAR_SUCCESS && archive_entry_mtime_is_set(entry)) {
    const struct timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                      {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
    ::futimens(fd, times);
  }
  if (::close(fd) != 0 && result == ERAR_SUCCESS) {
    archive->error = std::string("cannot close ") + name + ": " + std::strerror(errno);
    result = ERAR_ECLOSE;
  }
  if (result != ERAR_SUCCESS) {
    archive->error = name + ": " + archive->error;
    folder.RemoveFile(*parts);
  }
  return result;
}

}  // namespace

Archive* RAROpenArchiveEx(OpenArchiveData& data) {
  const Utf8Locale utf8;
  data.open_result = ERAR_SUCCESS;
  const std::optional<fs::path> path = HostPathOf(data.archive_name);
  std::error_code error;
  if (!path || !fs::is_regular_file(*path, error)) {
    data.open_result = ERAR_EOPEN;
    return nullptr;
  }
  auto archive = std::make_unique<Archive>();
  archive->reader = archive_read_new();
  if (archive->reader == nullptr) {
    data.open_result = ERAR_NO_MEMORY;
    return nullptr;
  }
  archive_read_support_format_rar(archive->reader);
  archive_read_support_format_rar5(archive->reader);
  archive->volumes = std::make_unique<VolumeReader>(
      VolumeNames(*path), data.open_mode == RAR_OM_LIST ? kListBlockSize : kUnpackBlockSize);
  if (archive->volumes->Open(archive->reader) != ARCHIVE_OK) {
    // The format is recognised while opening: an existing file that is no RAR archive fails here.
    data.open_result = archive_errno(archive->reader) == EILSEQ ||
                                LibraryError(archive->reader).find("Unrecognized") != std::string::npos
                            ? ERAR_BAD_ARCHIVE
                            : ERAR_EOPEN;
    return nullptr;
  }
  // The first header tells whether this is a readable RAR archive at all.
  archive->first_result = archive_read_next_header(archive->reader, &archive->entry);
  if (archive->first_result < ARCHIVE_WARN) {
    const std::string text = LibraryError(archive->reader);
    if (archive_format(archive->reader) == 0 || text.find("Unrecognized") != std::string::npos)
      data.open_result = ERAR_BAD_ARCHIVE;
    else if (IsEncrypted(archive->reader, nullptr) || MentionsEncryption(text))
      data.open_result = ERAR_MISSING_PASSWORD;
    else
      data.open_result = ERAR_BAD_DATA;
    return nullptr;
  }
  archive->entry_pending = true;
  archive->callback = data.callback;
  archive->user_data = data.user_data;
  return archive.release();
}

int RARReadHeader(Archive* archive, HeaderData* header) {
  const Utf8Locale utf8;
  if (archive == nullptr) return ERAR_BAD_ARCHIVE;
  int result;
  if (archive->entry_pending) {
    archive->entry_pending = false;
    result = archive->first_result;
  } else {
    // An entry that was neither skipped nor unpacked is skipped now.
    result = archive_read_next_header(archive->reader, &archive->entry);
  }
  archive->processed = false;
  if (result == ARCHIVE_EOF) return ERAR_END_ARCHIVE;
  if (result < ARCHIVE_WARN) return ReadFailure(archive);
  // A damaged archive can make the reader return the same header again and again.
  const std::int64_t position = archive_read_header_position(archive->reader);
  if (position <= archive->last_position) {
    archive->error = "the archive's headers go round in a loop";
    return ERAR_BAD_DATA;
  }
  archive->last_position = position;
  if (header != nullptr) {
    const std::wstring wide = win::DecodeCodePage(65001, EntryName(archive->entry));
    std::string name = win::EncodeCodePage(win::GetACP(), wide);
    for (char& c : name)
      if (c == '/') c = '\\';
    header->file_name = name;
    header->unpacked_size = archive_entry_size_is_set(archive->entry)
                                ? static_cast<std::uint64_t>(archive_entry_size(archive->entry))
                                : 0;
    header->flags = 0;
    if (archive_entry_filetype(archive->entry) == AE_IFDIR) header->flags |= RHDF_DIRECTORY;
    if (IsEncrypted(archive->reader, archive->entry)) header->flags |= RHDF_ENCRYPTED;
  }
  return ERAR_SUCCESS;
}

int RARProcessFile(Archive* archive, int operation, const std::string& dest_path,
                   const std::string& dest_name) {
  const Utf8Locale utf8;
  if (archive == nullptr || archive->entry == nullptr) return ERAR_BAD_ARCHIVE;
  if (archive->processed) return ERAR_SUCCESS;
  archive->processed = true;
  if (operation == RAR_SKIP) {
    return archive_read_data_skip(archive->reader) < ARCHIVE_WARN ? ReadFailure(archive) : ERAR_SUCCESS;
  }
  if (!dest_name.empty()) {
    archive->error = "renaming on unpacking is not offered";
    return ERAR_ECREATE;
  }
  if (operation == RAR_TEST) {
    if (IsEncrypted(archive->reader, archive->entry)) return ERAR_MISSING_PASSWORD;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int result;
    while ((result = archive_read_data_block(archive->reader, &block, &size, &offset)) == ARCHIVE_OK) {
    }
    return result == ARCHIVE_EOF ? ERAR_SUCCESS : ReadFailure(archive);
  }
  if (operation != RAR_EXTRACT) return ERAR_UNKNOWN;
  return Unpack(archive, dest_path.empty() ? std::string(".") : dest_path);
}

void RARSetExtractionLimits(Archive* archive, const ExtractionLimits& limits) {
  if (archive != nullptr) archive->limits = limits;
}

void RARSetCallback(Archive* archive, UnrarCallback callback, std::intptr_t user_data) {
  if (archive == nullptr) return;
  archive->callback = callback;
  archive->user_data = user_data;
}

int RARCloseArchive(Archive* archive) {
  if (archive == nullptr) return ERAR_ECLOSE;
  delete archive;
  return ERAR_SUCCESS;
}

std::string RARGetErrorText(const Archive* archive) {
  return archive == nullptr ? std::string() : archive->error;
}

void RARRemoveCreated(Archive* archive) {
  if (archive != nullptr && archive->folder) archive->folder->RemoveCreated();
}

}  // namespace unrar
