// The shared login record: who is signed in (login name, URL-encoded user id, password
// digest), published for the sibling programs of the same user in two named shared-memory
// segments of 1024 bytes, each holding the strings "login_name", "user_id" and "password".
// Segment A is opened, written and closed at each use; segment B stays open from start-up
// until the exit routine releases it. A record is written as one step: a reader that reads
// as one step (Read) never sees the fields of two different records.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/shared_memory.h"

namespace foundation {

inline constexpr char kLoginSegmentA[] = "{f85c5a57-7d4b-484d-826b-63504d5aeb01}";
inline constexpr char kLoginSegmentB[] = "{2500460F-073D-4E53-AC6F-DA3E4E569A1E}";
inline constexpr std::size_t kLoginSegmentSize = 1024;

// Removes the plain Boost.Interprocess shared-memory object of that name (left by older
// builds); the login segments themselves are not touched. False on any error.
bool RemoveSharedSegment(const std::string& name);

struct SharedLoginRecord {
  std::string login_name;
  std::string user_id;
  std::string password;
  bool operator==(const SharedLoginRecord&) const = default;
};

class SharedLoginInfo {
 public:
  // The process's object; the first call creates it and runs Init.
  static SharedLoginInfo& Instance();

  SharedLoginInfo() = default;
  SharedLoginInfo(const SharedLoginInfo&) = delete;
  SharedLoginInfo& operator=(const SharedLoginInfo&) = delete;

  // Prepares segment A (when it can) and creates segment B; true when segment B is ready.
  // False when segment B exists already: records then go through segment A only.
  bool Init();
  // Publishes the record in segment A (when some process keeps it) and in segment B. A
  // record that does not fit leaves the old one in place. Failures are dropped.
  void Write(const std::string& login_name, const std::string& user_id, const std::string& password);
  // Publishes an empty record.
  void Clear();
  // Closes segment B.
  void ReleaseSegment();
  bool segment_ready() const { return segment_b_ready_; }

  // The record of a segment as a reader in another process sees it; empty when the segment
  // or one of its strings is missing.
  static std::optional<SharedLoginRecord> Read(const std::string& segment_name);

 private:
  std::unique_ptr<win::SharedMemorySegment> segment_b_;
  bool segment_b_ready_ = false;
};

}  // namespace foundation
