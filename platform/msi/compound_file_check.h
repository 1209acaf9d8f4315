#pragma once

#include <string>

namespace msi {

// Whether every storage and stream of the compound file at `host_path` opens: libmsi reads a
// package's streams without checking that they could be opened, so a damaged one must be
// refused before it gets there. `error` says what is wrong when false.
bool CompoundFileIsWhole(const std::string& host_path, std::string& error);

}  // namespace msi
