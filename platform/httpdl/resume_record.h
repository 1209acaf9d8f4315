// The resume file of an HTTP download: what a later run needs to continue it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace httpdl {

struct ResumeRecord {
  std::string url;
  std::filesystem::path file;           // the finished file
  std::string temporary_extension;      // the partial file is "<file>.<extension>"
  std::int64_t total_size = 0;          // 0 while unknown
  // The server's validators of the partial file's version (empty when it sent none, and in
  // records written before they were kept); a resume asks for the rest only of that version.
  std::string etag;
  std::string last_modified;

  // The If-Range value: the ETag, else the date; empty without either.
  std::string Validator() const;

  std::filesystem::path PartialFile() const;
};

// Text lines "key=value" after a first line naming the format; written atomically.
bool WriteResumeRecord(const std::filesystem::path& path, const ResumeRecord& record);
std::optional<ResumeRecord> ReadResumeRecord(const std::filesystem::path& path);

}  // namespace httpdl
