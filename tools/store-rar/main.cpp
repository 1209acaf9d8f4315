// store-rar <archive.rar> <folder>: packs a folder into a RAR 5 archive of stored entries.
#include <iostream>

#include "tools/store-rar/store_rar.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: store-rar <archive.rar> <folder>\n";
    return 2;
  }
  if (!store_rar::PackFolder(argv[2], argv[1])) {
    std::cerr << "store-rar: cannot pack " << argv[2] << " into " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
