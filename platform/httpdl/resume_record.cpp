/*
 * Stores a download's resume record as a versioned text file of "key=value" lines and reads it
 * back. Writing refuses any field with a line break because each value takes one line. Reading
 * skips lines without '=' and unknown keys, and rejects a record lacking a URL or an absolute file
 * path. The record also supplies the partial file's path and the If-Range validator.
 */
#include "platform/httpdl/resume_record.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/win/atomic_file.h"

namespace httpdl {
namespace fs = std::filesystem;
namespace {

constexpr char kFormatLine[] = "httpdl-resume 1";

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

fs::path ResumeRecord::PartialFile() const {
  fs::path partial = file;
  partial += "." + temporary_extension;
  return partial;
}

// The ETag is preferred over Last-Modified, and the result is empty when neither is known.
std::string ResumeRecord::Validator() const { return etag.empty() ? last_modified : etag; }

bool WriteResumeRecord(const fs::path& path, const ResumeRecord& record) {
  if (HasLineBreak(record.url) || HasLineBreak(record.file.string()) ||
      HasLineBreak(record.temporary_extension) || HasLineBreak(record.etag) ||
      HasLineBreak(record.last_modified)) {
    return false;
  }
  std::ostringstream text;
  text << kFormatLine << '\n'
       << "url=" << record.url << '\n'
       << "file=" << record.file.string() << '\n'
       << "extension=" << record.temporary_extension << '\n'
       << "size=" << record.total_size << '\n'
       << "etag=" << record.etag << '\n'
       << "modified=" << record.last_modified << '\n';
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // The parent folder is created first so a fresh resume path can be written.
  return win::WriteFileAtomically(path, text.str());
}

std::optional<ResumeRecord> ReadResumeRecord(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // The first line must match exactly; a missing file, an empty one or another format version
  // gives nullopt.
  if (!std::getline(in, line) || line != kFormatLine) return std::nullopt;
  ResumeRecord record;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // Only the first '=' splits the line, so a value may itself contain '='.
    const std::string value = line.substr(equals + 1);
    if (key == "url") {
      record.url = value;
    } else if (key == "file") {
      record.file = value;
    } else if (key == "extension") {
      record.temporary_extension = value;
    } else if (key == "etag") {
      record.etag = value;
    } else if (key == "modified") {
      record.last_modified = value;
    } else if (key == "size") {
      try {
        // stoll throws on text that is not a number or on overflow, and both become 0 (unknown).
        // Leading digits are still taken, so "12x" reads as 12.
        record.total_size = std::stoll(value);
      } catch (const std::exception&) {
        record.total_size = 0;
      }
    }
  }
  // An absolute path keeps the file where it was first saved, whatever the current directory of a
  // later run.
  if (record.url.empty() || record.file.empty() || !record.file.is_absolute()) return std::nullopt;
  if (record.temporary_extension.empty()) record.temporary_extension = "part";
  // A negative size is read as unknown.
  if (record.total_size < 0) record.total_size = 0;
  return record;
}

}  // namespace httpdl
