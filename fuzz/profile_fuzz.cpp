// Private-profile (INI) files as the Windows layer reads and rewrites them.
#include "fuzz/fuzz_support.h"
#include "platform/win/profile_document.h"

// Reads every key, writes the document out and reads it back. It then sets a value, empties it
// again, and deletes the first key of each section before deleting the section itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  win::ProfileDocument document = win::ProfileDocument::FromBytes(fuzz::AsText(data, size));
  for (const std::wstring& section : document.SectionNames())
    for (const std::wstring& key : document.KeyNames(section)) document.FindValue(section, key);
  const std::string written = document.ToBytes();
  win::ProfileDocument reread = win::ProfileDocument::FromBytes(written);
  // The same key is set and then overwritten with empty text, so both the add path and the replace
  // path run.
  reread.SetValue(L"Fuzz", L"Key", L"value");
  reread.SetValue(L"Fuzz", L"Key", L"");
  for (const std::wstring& section : reread.SectionNames()) {
    const std::vector<std::wstring> keys = reread.KeyNames(section);
    if (!keys.empty()) reread.DeleteKey(section, keys.front());
    reread.DeleteSection(section);
  }
  reread.ToBytes();
  return 0;
}
