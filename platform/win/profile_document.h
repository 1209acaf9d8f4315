// The parsed form of a private-profile (INI) file: sections of "key=value" lines, with the
// Win32 reading rules (case-insensitive names, trimmed values, matching quotes stripped).
// Lines that are not touched by a change are written back as they were.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

class ProfileDocument {
 public:
  // Decodes a file's bytes: UTF-8 (a byte-order mark is skipped), UTF-16LE with its mark,
  // and bytes that are not valid UTF-8 as the ANSI code page. Never fails: whatever the
  // bytes, the result is some document, possibly without sections.
  static ProfileDocument FromBytes(std::string_view bytes);
  static ProfileDocument FromText(std::wstring_view text);

  // The file's text as UTF-8.
  std::string ToBytes() const;

  // The value of `key` in `section` (the first such key), quotes stripped; null when the
  // section or key is missing or the line has no "=".
  const std::wstring* FindValue(std::wstring_view section, std::wstring_view key) const;
  // Section names in file order, each name once.
  std::vector<std::wstring> SectionNames() const;
  // Key names of the first matching section, in file order; empty when it is missing.
  std::vector<std::wstring> KeyNames(std::wstring_view section) const;

  // Each returns whether the document changed.
  bool SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  bool DeleteKey(std::wstring_view section, std::wstring_view key);
  bool DeleteSection(std::wstring_view section);

 private:
  struct Line {
    std::wstring text;     // the line as in the file, without its line break
    bool has_key = false;  // a "key" or "key=value" line (not blank, not a comment)
    bool has_value = false;
    std::wstring key;
    std::wstring value;
  };
  struct Section {
    bool has_header = false;  // false only for the lines before the first header
    std::wstring name;
    std::wstring header;
    std::vector<Line> lines;
  };

  static Line ParseLine(std::wstring_view text);
  Section* FindSection(std::wstring_view name);
  const Section* FindSection(std::wstring_view name) const;

  std::vector<Section> sections_;
  std::wstring newline_ = L"\n";
};

// Case-insensitive comparison of section and key names.
bool ProfileNamesEqual(std::wstring_view a, std::wstring_view b);

}  // namespace win
