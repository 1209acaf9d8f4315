/*
 * Parses private-profile text into sections of lines, answers lookups, applies changes and writes
 * the text back. FromBytes picks an encoding and hands wide text to FromText, which splits it into
 * lines and classifies each through ParseLine. Every line keeps its original text, so ToBytes
 * reproduces untouched lines and only lines rebuilt by SetValue change. Lookups go through
 * FindSection and ProfileNamesEqual, so names match without regard to case and the first matching
 * section wins.
 */
#include "platform/win/profile_document.h"

#include "platform/win/code_page.h"
#include "platform/win/letter_case.h"

namespace win {
namespace {

bool IsProfileSpace(wchar_t c) {
  // 0x1A is the old end-of-file mark, treated as blank.
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f' ||
         c == 0x1A;
}

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsProfileSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsProfileSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::wstring_view StripQuotes(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Decodes each sequence to check it: the lead byte sets the number of continuation bytes. Overlong
// forms (below kMinimum for that length), values past U+10FFFF and surrogates are rejected.
// Example: C3 A9 gives 0xE9, which is at least 0x80, so it passes; C1 81 gives 0x41, below 0x80,
// so it fails.
bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // The sequence's last byte sits at i + extra, so it must lie inside the bytes.
    if (i + extra >= bytes.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto trail = static_cast<unsigned char>(bytes[i + k]);
      if ((trail & 0xC0) != 0x80) return false;
      code = (code << 6) | (trail & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// Byte pairs form little-endian units. A high surrogate followed by a low one combines into one
// code point, an unpaired surrogate becomes U+FFFD, and an odd last byte is dropped. Example: 3D
// D8 00 DE gives 0xD83D and 0xDE00, and 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::wstring DecodeUtf16Le(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = static_cast<unsigned char>(bytes[i]) |
                          (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                           (static_cast<unsigned char>(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        i += 2;
        continue;
      }
    }
    text.push_back((unit >= 0xD800 && unit <= 0xDFFF) ? L'\uFFFD' : static_cast<wchar_t>(unit));
  }
  return text;
}

}  // namespace

bool ProfileNamesEqual(std::wstring_view a, std::wstring_view b) {
  return EqualIgnoringCase(a, b);
}

ProfileDocument ProfileDocument::FromBytes(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
    return FromText(DecodeUtf16Le(bytes.substr(2)));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // A single invalid sequence anywhere makes the whole file decode as ANSI.
  const unsigned code_page = IsValidUtf8(bytes) ? kCodePageUtf8 : kCodePageAnsi;
  return FromText(DecodeCodePage(code_page, bytes));
}


ProfileDocument ProfileDocument::FromText(std::wstring_view text) {
  ProfileDocument document;
  // This headerless section is always first, so sections_.back() below always exists.
  document.sections_.push_back(Section{});  // lines before the first header
  bool newline_known = false;
  size_t start = 0;
  // A final "\n" ends the loop without adding an empty last line. Because ToBytes writes a newline
  // after every line, a file lacking a final newline gains one.
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    const bool last = end == std::wstring_view::npos;
    if (last) end = text.size();
    std::wstring_view line = text.substr(start, end - start);
    // Only the first line break decides newline_: "\r\n" there makes the document write "\r\n"
    // everywhere, and later lines cannot change it.
    if (!line.empty() && line.back() == L'\r') {
      line.remove_suffix(1);
      if (!newline_known) document.newline_ = L"\r\n";
    }
    if (!last) newline_known = true;
    start = end + 1;

    const std::wstring_view trimmed = Trim(line);
    // A line is a header only if it starts with '[' and contains a ']'. The name is the trimmed
    // text up to the first ']', and anything after it is kept only in header. A line like "[abc"
    // falls through and parses as a key.
    if (!trimmed.empty() && trimmed.front() == L'[') {
      const size_t close = trimmed.find(L']');
      if (close != std::wstring_view::npos) {
        Section section;
        section.has_header = true;
        section.name = std::wstring(Trim(trimmed.substr(1, close - 1)));
        section.header = std::wstring(line);
        document.sections_.push_back(std::move(section));
        continue;
      }
    }
    document.sections_.back().lines.push_back(ParseLine(line));
  }
  return document;
}

ProfileDocument::Line ProfileDocument::ParseLine(std::wstring_view text) {
  Line line;
  line.text = std::wstring(text);
  const std::wstring_view trimmed = Trim(text);
  // Blank lines and lines starting with ';' keep only their text.
  if (trimmed.empty() || trimmed.front() == L';') return line;
  line.has_key = true;
  const size_t equals = trimmed.find(L'=');
  // A line without '=' still counts as a key but has has_value false, so FindValue returns null
  // for it.
  if (equals == std::wstring_view::npos) {
    line.key = std::wstring(trimmed);
    return line;
  }
  line.key = std::wstring(Trim(trimmed.substr(0, equals)));
  line.has_value = true;
  // Quotes are stripped after trimming, so  key = "a b"  gives the value a b.
  line.value = std::wstring(StripQuotes(Trim(trimmed.substr(equals + 1))));
  return line;
}

std::string ProfileDocument::ToBytes() const {
  std::wstring text;
  for (const Section& section : sections_) {
    // Every line, the last one included, is followed by newline_. The output is UTF-8 without a
    // byte-order mark, whatever the input encoding was.
    if (section.has_header) text += section.header + newline_;
    for (const Line& line : section.lines) text += line.text + newline_;
  }
  return EncodeCodePage(kCodePageUtf8, text);
}

// The headerless first section has an empty name, so an empty name finds it.
ProfileDocument::Section* ProfileDocument::FindSection(std::wstring_view name) {
  for (Section& section : sections_) {
    if (ProfileNamesEqual(section.name, name)) return &section;
  }
  return nullptr;
}

const ProfileDocument::Section* ProfileDocument::FindSection(std::wstring_view name) const {
  return const_cast<ProfileDocument*>(this)->FindSection(name);
}

const std::wstring* ProfileDocument::FindValue(std::wstring_view section,
                                               std::wstring_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  for (const Line& line : found->lines) {
    // Only the first matching key decides; a later duplicate is never reached.
    if (line.has_key && ProfileNamesEqual(line.key, key))
      return line.has_value ? &line.value : nullptr;
  }
  return nullptr;
}

std::vector<std::wstring> ProfileDocument::SectionNames() const {
  std::vector<std::wstring> names;
  for (const Section& section : sections_) {
    if (!section.has_header || section.name.empty()) continue;
    bool seen = false;
    // Duplicates are compared without regard to case, and the first spelling is kept.
    for (const std::wstring& name : names) seen = seen || ProfileNamesEqual(name, section.name);
    if (!seen) names.push_back(section.name);
  }
  return names;
}

std::vector<std::wstring> ProfileDocument::KeyNames(std::wstring_view section) const {
  std::vector<std::wstring> names;
  const Section* found = FindSection(section);
  if (found == nullptr) return names;
  for (const Line& line : found->lines) {
    if (line.has_key && !line.key.empty()) names.push_back(line.key);
  }
  return names;
}

bool ProfileDocument::SetValue(std::wstring_view section_name, std::wstring_view key,
                               std::wstring_view value) {
  Section* section = FindSection(section_name);
  // A missing section is appended at the end of the document with a plain "[name]" header.
  if (section == nullptr) {
    Section added;
    added.has_header = true;
    added.name = std::wstring(section_name);
    added.header = L"[" + added.name + L"]";
    sections_.push_back(std::move(added));
    section = &sections_.back();
  }
  for (Line& line : section->lines) {
    if (!line.has_key || !ProfileNamesEqual(line.key, key)) continue;
    // The rebuilt line keeps the stored key's spelling but drops the original spacing and quotes.
    // Identical text counts as no change, so the call returns false.
    const std::wstring text = line.key + L"=" + std::wstring(value);
    if (line.text == text) return false;
    line = ParseLine(text);
    return true;
  }
  // A new key goes after the section's last non-blank line.
  auto position = section->lines.end();
  while (position != section->lines.begin() && Trim((position - 1)->text).empty()) --position;
  section->lines.insert(position, ParseLine(std::wstring(key) + L"=" + std::wstring(value)));
  return true;
}

bool ProfileDocument::DeleteKey(std::wstring_view section_name, std::wstring_view key) {
  Section* section = FindSection(section_name);
  if (section == nullptr) return false;
  // Every matching key line in the first matching section is removed.
  const auto removed = std::erase_if(section->lines, [&](const Line& line) {
    return line.has_key && ProfileNamesEqual(line.key, key);
  });
  return removed > 0;
}

bool ProfileDocument::DeleteSection(std::wstring_view section_name) {
  // Every section with that name goes, along with its lines. The headerless first section is never
  // removed.
  const auto removed = std::erase_if(sections_, [&](const Section& section) {
    return section.has_header && ProfileNamesEqual(section.name, section_name);
  });
  return removed > 0;
}

}  // namespace win
