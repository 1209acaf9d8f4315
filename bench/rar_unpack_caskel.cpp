// The unpacking side of the RAR benchmark (bench/rar_unpack_bench.cpp), as a program of its
// own: Caskel's pre-scan and extraction (what its window runs on its worker thread) and
// nothing else, so that its process, like bsdtar's, loads no window toolkit it does not use.
//   rar_unpack_caskel <archive> <target folder>
#include <cstdio>
#include <string>

#include "installers/rar/extraction_state.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rar_unpack_caskel <archive> <target folder>\n");
    return 2;
  }
  const auto ansi = [](const std::wstring& text) { return win::EncodeCodePage(win::GetACP(), text); };
  installers::rar::ExtractionState extraction(nullptr);
  const std::string archive = ansi(win::ToWindowsPath(argv[1]));
  int code = extraction.ScanArchive(archive);
  if (code == 0) {
    extraction.SetPaths(archive, ansi(win::ToWindowsPath(argv[2])) + "\\");
    code = extraction.ExtractArchive(archive);
  }
  if (code == 0) return 0;
  std::fprintf(stderr, "unpacking failed (code %d): %s\n", code, extraction.error().c_str());
  return 1;
}
