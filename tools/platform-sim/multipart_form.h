// Reading a multipart/form-data body as the simulator received it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_sim {

struct FormPart {
  std::string name;
  std::optional<std::string> file_name;  // present for file parts
  std::string content_type;
  std::string data;
};

// The parts of a body whose Content-Type is content_type; nothing when the type names no
// boundary or the body does not follow it.
std::optional<std::vector<FormPart>> ParseMultipartForm(std::string_view content_type,
                                                        std::string_view body);

// The data of the first part of that name; nothing when absent.
std::optional<std::string> FormValue(const std::vector<FormPart>& parts, std::string_view name);

}  // namespace platform_sim
