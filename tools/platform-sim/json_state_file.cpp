#include "tools/platform-sim/json_state_file.h"

#include <json/reader.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/platform-sim/wire_format.h"

namespace platform_sim {

bool WriteJsonStateFile(const std::filesystem::path& file, const Json::Value& root) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << ToJsonLine(root) << "\n";
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temporary, file, error);
  return !error;
}

bool ReadJsonStateFile(const std::filesystem::path& file, const char* list, const char* what, Json::Value& root,
                       std::string& error) {
  root = Json::Value();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) return true;
    error = "cannot read " + file.string();
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!Json::Reader().parse(text, root) || !root.isObject() || !root[list].isArray()) {
    root = Json::Value();
    error = file.string() + " holds no " + what;
    return false;
  }
  return true;
}

}  // namespace platform_sim
