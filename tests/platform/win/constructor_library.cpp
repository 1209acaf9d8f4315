// A string library with code that runs when a loader maps it: its constructor creates the file
// named by PARVOLO_CONSTRUCTOR_MARK.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"), used)) const char ParvoloStringTable[] =
    "PVST1\n7\tseven\n8\t八\n";

__attribute__((constructor)) static void MarkLoaded() {
  if (const char* mark = std::getenv("PARVOLO_CONSTRUCTOR_MARK")) {
    if (std::FILE* file = std::fopen(mark, "w")) std::fclose(file);
  }
}
