/*
 * Publishes the signed-in record into two named segments through win::SharedMemorySegment. Init
 * removes any plain shared-memory object left under segment A's name, constructs the three named
 * strings in A, and creates B exclusively, keeping it in segment_b_. Write reopens A on each call
 * but writes to the held B only while segment_b_ready_ is set. ReleaseSegment drops B and clears
 * that flag, so later writes reach A alone. Read opens any segment by name and takes its strings
 * in FieldNames order.
 */
#include "foundation/shared_login_info.h"

#include <boost/interprocess/shared_memory_object.hpp>
#include <utility>
#include <vector>

namespace foundation {
namespace {

using win::SharedMemorySegment;
using Mode = SharedMemorySegment::Mode;

const std::vector<std::string>& FieldNames() {
  // This order fixes the indexes Read uses to build the record: 0 is the login name, 1 the user
  // id, 2 the password.
  static const std::vector<std::string> names = {"login_name", "user_id", "password"};
  return names;
}

bool ConstructFields(SharedMemorySegment& segment) {
  for (const std::string& name : FieldNames()) {
    // Stops at the first failure, so the later strings are left unconstructed.
    if (!segment.ConstructString(name)) return false;
  }
  return true;
}

bool WriteRecord(SharedMemorySegment& segment, const SharedLoginRecord& record) {
  return segment.WriteStrings({{"login_name", record.login_name},
                               {"user_id", record.user_id},
                               {"password", record.password}});
}

}  // namespace

bool RemoveSharedSegment(const std::string& name) {
  try {
    // Any exception from Boost is turned into false.
    return boost::interprocess::shared_memory_object::remove(name.c_str());
  } catch (...) {
    return false;
  }
}

SharedLoginInfo& SharedLoginInfo::Instance() {
  // The lambda runs once under the language's rules for local statics; the object is never
  // deleted, so it stays usable through exit.
  static SharedLoginInfo* instance = [] {
    auto* created = new SharedLoginInfo();
    created->Init();
    return created;
  }();
  return *instance;
}

bool SharedLoginInfo::Init() {
  RemoveSharedSegment(kLoginSegmentA);
  if (auto segment_a = SharedMemorySegment::Open(kLoginSegmentA, Mode::kOpenOrCreate, kLoginSegmentSize))
    ConstructFields(*segment_a);  // stops at the first string that exists already

  segment_b_ready_ = false;
  // kCreateOnly fails when another process made B already, so only the first process to start
  // holds B.
  auto segment_b = SharedMemorySegment::Open(kLoginSegmentB, Mode::kCreateOnly, kLoginSegmentSize);
  if (segment_b == nullptr || !ConstructFields(*segment_b)) return false;
  segment_b_ = std::move(segment_b);
  segment_b_ready_ = true;
  return true;
}

void SharedLoginInfo::Write(const std::string& login_name, const std::string& user_id,
                            const std::string& password) {
  const SharedLoginRecord record{login_name, user_id, password};
  if (auto segment_a = SharedMemorySegment::Open(kLoginSegmentA, Mode::kOpenOnly, 0))
    WriteRecord(*segment_a, record);
  if (segment_b_ready_ && segment_b_ != nullptr) WriteRecord(*segment_b_, record);
}

void SharedLoginInfo::Clear() { Write("", "", ""); }

void SharedLoginInfo::ReleaseSegment() {
  segment_b_.reset();
  segment_b_ready_ = false;
}

std::optional<SharedLoginRecord> SharedLoginInfo::Read(const std::string& segment_name) {
  auto segment = SharedMemorySegment::Open(segment_name, Mode::kOpenOnly, 0);
  if (segment == nullptr) return std::nullopt;
  auto texts = segment->ReadStrings(FieldNames());
  if (!texts) return std::nullopt;
  return SharedLoginRecord{(*texts)[0], (*texts)[1], (*texts)[2]};
}

}  // namespace foundation
