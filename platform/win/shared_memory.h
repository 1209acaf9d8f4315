// Named shared memory of the same user: a Boost.Interprocess managed segment (mode 0600)
// holding named strings. Segment names are scoped to the user's run folder, as named objects
// are to a logon session, so that two sessions (or two test runs) never meet. As on Windows,
// a segment lives while some process has it open: the last handle to close removes it, and
// one left behind by a process that died counts as absent.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win {

class SharedMemorySegment {
 public:
  enum class Mode { kCreateOnly, kOpenOrCreate, kOpenOnly };

  // Null when the segment cannot be had (kCreateOnly: it exists; kOpenOnly: it does not; or
  // it belongs to another user). `size` is used when the segment is created. Names are made
  // of letters, digits and "-_.{}".
  static std::unique_ptr<SharedMemorySegment> Open(const std::string& name, Mode mode,
                                                   std::size_t size);
  // Removes the name; the memory goes when the last mapping closes. False when it did not exist.
  static bool Remove(const std::string& name);
  // The host's name for a segment (under /dev/shm).
  static std::string SystemName(const std::string& name);

  ~SharedMemorySegment();
  SharedMemorySegment(const SharedMemorySegment&) = delete;
  SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;

  // Constructs an empty string object; false when one of that name exists or there is no room.
  bool ConstructString(const std::string& object_name);
  // Assigns every text to its existing string object as one step: readers that use ReadStrings
  // see all of the old texts or all of the new. False (and nothing changed) when an object is
  // missing or the texts do not fit.
  bool WriteStrings(const std::vector<std::pair<std::string, std::string>>& texts);
  // The texts of the named string objects, read as one step; empty when one is missing.
  std::optional<std::vector<std::string>> ReadStrings(const std::vector<std::string>& object_names);
  std::size_t free_memory() const;

 private:
  struct Impl;
  explicit SharedMemorySegment(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace win
