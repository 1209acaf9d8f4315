// The texts of a skin file in traditional Chinese: the values of the attributes a user reads
// (text, tooltip, prompttext) go through a simplified-to-traditional converter; names,
// pictures and every other attribute stay as they are.
#pragma once

#include <functional>
#include <string>

namespace skin_texts {

using Converter = std::function<std::string(const std::string& utf8)>;

// Converts the readable texts of one skin file (UTF-8 XML); false when it is no XML.
bool ConvertSkinFile(const std::string& xml, const Converter& convert, std::string* result);

// OpenCC's simplified to traditional (Taiwan standard characters); empty when unavailable.
Converter MakeTraditionalConverter();

}  // namespace skin_texts
