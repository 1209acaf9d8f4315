/*
 * Turns the user-visible text attributes of a skin file into traditional Chinese. ConvertSkinFile
 * parses the XML, ConvertNode walks every element recursively and rewrites only the matching
 * attributes through the converter, and the document is saved back with two-space indentation.
 * MakeTraditionalConverter wraps an OpenCC handle in a lambda that owns it through a shared
 * pointer.
 */
#include "tools/skin-traditional/skin_texts.h"

#include <opencc/opencc.h>

#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <strings.h>

namespace skin_texts {
namespace {

// Names match regardless of letter case, so Text and TOOLTIP count too.
bool IsReadable(const char* attribute) {
  for (const char* name : {"text", "tooltip", "prompttext"})
    if (strcasecmp(attribute, name) == 0) return true;
  return false;
}

void ConvertNode(pugi::xml_node node, const Converter& convert) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (IsReadable(attribute.name())) attribute.set_value(convert(attribute.value()).c_str());
  }
  for (pugi::xml_node child : node.children()) ConvertNode(child, convert);
}

}  // namespace

bool ConvertSkinFile(const std::string& xml, const Converter& convert, std::string* result) {
  pugi::xml_document document;
  const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_declaration;
  // Comments and the declaration are parsed so that saving keeps them.
  if (!document.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8)) return false;
  ConvertNode(document, convert);
  std::ostringstream out;
  document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  *result = out.str();
  return true;
}

Converter MakeTraditionalConverter() {
  opencc_t handle = opencc_open("s2tw.json");
  if (handle == reinterpret_cast<opencc_t>(-1)) return {};
  // Copies of the returned function share the handle, which is closed when the last copy is
  // destroyed.
  std::shared_ptr<void> owner(handle, [](void* h) { opencc_close(static_cast<opencc_t>(h)); });
  return [owner](const std::string& text) {
    char* converted = opencc_convert_utf8(static_cast<opencc_t>(owner.get()), text.data(), text.size());
    // A failed conversion hands back the text unchanged.
    if (converted == nullptr) return text;
    std::string result(converted);
    opencc_convert_utf8_free(converted);
    return result;
  };
}

}  // namespace skin_texts
