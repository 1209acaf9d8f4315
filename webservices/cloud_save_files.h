// File helpers of the cloud save, on ANSI Windows paths.
#pragma once

#include <string>

namespace webservices {

// The last-write time of the first entry the path (a search pattern) finds, in local time,
// as "2024-05-01 09:03:07"; empty when nothing is found.
std::string FileLastWriteTimeText(const std::string& path);

// The lower-case hex MD5 of the file's bytes; empty when it cannot be read.
std::string FileMd5Hex(const std::string& path);

// True when the file's size can be read and is below kCloudSaveSizeLimit.
bool IsUploadableSize(const std::string& path);

// Unpacks a backup zip, which holds the save folder itself as its top entry, into the
// folder's parent: the folder is recreated with the packed files, files of the same names
// overwritten and others kept. The new folder is built beside the old one (a copy of it with
// the archive unpacked over it), flushed to disk, and only then swapped in: a failure at any
// point leaves the old folder as it was. Every entry must lie inside the folder's own name
// (letter case ignored); otherwise nothing is written. False when the folder has no parent
// or the zip cannot be read or fully unpacked.
bool UnzipIntoParent(const std::string& zip_path, const std::string& folder);

// Whether a name from the server can name a file inside a folder: not empty, not "." or
// "..", and free of separators, drive or stream colons, wildcards and control characters.
bool IsPlainFileName(const std::string& name);

}  // namespace webservices
