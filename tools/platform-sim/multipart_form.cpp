/*
 * Splits a raw multipart/form-data body into parts by the boundary that its Content-Type names,
 * working on views over the body until a part's data is copied out. Parameter reads name=value
 * pairs from a header value; it supplies both the boundary and each part's Content-Disposition
 * name and filename. ParseMultipartForm walks from delimiter to delimiter, and FormValue looks
 * parts up by name. Any break from the expected layout makes the whole parse give nothing rather
 * than a partial list.
 */
#include "tools/platform-sim/multipart_form.h"

#include <strings.h>

namespace platform_sim {
namespace {

// Names compare case-insensitively and must be the same length, so "name" does not match
// "filename".
bool SameFieldName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of a parameter (name=value or name="value") in a header value.
std::optional<std::string> Parameter(std::string_view header, std::string_view name) {
  // The header is walked piece by piece between semicolons, each piece trimmed of spaces and tabs.
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string_view::npos) end = header.size();
    std::string_view piece = Trim(header.substr(at, end - at));
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && SameFieldName(Trim(piece.substr(0, equals)), name)) {
      std::string_view value = Trim(piece.substr(equals + 1));
      // For form-data; name="a;b" the split gives the piece name="a. The value is therefore
      // re-read from the header, between the first quote from this piece on and the next quote,
      // which gives a;b.
      if (value.size() >= 2 && value.front() == '"') {
        // A quoted value may hold ';': take it up to its closing quote.
        const std::size_t close = header.find('"', header.find('"', at) + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::size_t open = header.find('"', at);
        return std::string(header.substr(open + 1, close - open - 1));
      }
      return std::string(value);
    }
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<FormPart>> ParseMultipartForm(std::string_view content_type,
                                                        std::string_view body) {
  const std::optional<std::string> boundary = Parameter(content_type, "boundary");
  if (!boundary || boundary->empty()) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  // Any preamble before the first delimiter is skipped.
  std::size_t at = body.find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  std::vector<FormPart> parts;
  for (;;) {
    at += delimiter.size();
    // With boundary XY, "--XY" must be followed either by "--", which ends the parse with the
    // parts so far, or by CRLF before a part's headers; anything else fails.
    if (body.substr(at, 2) == "--") return parts;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const std::size_t headers_end = body.find("\r\n\r\n", at);
    if (headers_end == std::string_view::npos) return std::nullopt;
    FormPart part;
    std::string_view headers = body.substr(at, headers_end - at);
    while (!headers.empty()) {
      std::size_t end = headers.find("\r\n");
      if (end == std::string_view::npos) end = headers.size();
      const std::string_view line = headers.substr(0, end);
      // The min keeps the last header line, which has no CRLF after it, from removing past the
      // end. A line without a colon is skipped.
      headers.remove_prefix(std::min(headers.size(), end + 2));
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = Trim(line.substr(0, colon));
      const std::string_view value = Trim(line.substr(colon + 1));
      if (SameFieldName(name, "Content-Disposition")) {
        // A part without a name parameter gets the empty name. file_name stays absent unless a
        // filename is given.
        part.name = Parameter(value, "name").value_or("");
        part.file_name = Parameter(value, "filename");
      } else if (SameFieldName(name, "Content-Type")) {
        part.content_type = std::string(value);
      }
    }
    const std::size_t data_start = headers_end + 4;
    // The CRLF before the next delimiter belongs to the delimiter, so for "hello\r\n--XY" the data
    // is just hello. at then points at that delimiter for the next round.
    const std::size_t data_end = body.find("\r\n" + delimiter, data_start);
    if (data_end == std::string_view::npos) return std::nullopt;
    part.data = std::string(body.substr(data_start, data_end - data_start));
    parts.push_back(std::move(part));
    at = data_end + 2;
  }
}

// Names compare exactly, with case, unlike the header names above.
std::optional<std::string> FormValue(const std::vector<FormPart>& parts, std::string_view name) {
  for (const FormPart& part : parts)
    if (part.name == name) return part.data;
  return std::nullopt;
}

}  // namespace platform_sim
