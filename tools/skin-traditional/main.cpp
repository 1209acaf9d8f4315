// skin-traditional <folder>: puts the readable texts of every skin file (*.xml) below the
// folder into traditional Chinese, in place.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/skin-traditional/skin_texts.h"

// The usage error returns 2 and the failures below return 1, so a caller can tell them apart.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin-traditional <skin folder>\n");
    return 2;
  }
  // One converter is made before the walk and reused for every file.
  const auto convert = skin_texts::MakeTraditionalConverter();
  if (!convert) {
    std::fprintf(stderr, "skin-traditional: the converter s2tw.json cannot be opened\n");
    return 1;
  }
  // Files are rewritten one at a time, so a non-XML file stops the run after the files before it
  // were already changed; no error_code is passed, so a folder that cannot be read throws.
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // Reads the whole file as raw bytes.
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string converted;
    if (!skin_texts::ConvertSkinFile(xml, convert, &converted)) {
      std::fprintf(stderr, "skin-traditional: %s is not XML\n", entry.path().c_str());
      return 1;
    }
    // Truncates the same file and writes the converted text over it.
    std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << converted;
  }
  return 0;
}
