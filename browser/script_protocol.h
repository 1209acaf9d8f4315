// The questions of the script extension and their answers, as they cross the private socket
// between a web process and the program. Only values cross: a question names the page, the
// function and its arguments; an answer is one typed value.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace browser::script_protocol {

// Longest question and answer taken from the socket; anything longer is refused or cut.
inline constexpr std::size_t kMaxQuestion = 16 * 1024;
inline constexpr std::size_t kMaxAnswer = 1024 * 1024;
// How long a web process waits for its answer.
inline constexpr int kAnswerTimeoutMs = 10000;

struct Question {
  std::string page_url;   // the frame whose script asks
  std::string function;   // e.g. "status"
  int argument_count = 0;
  int first_argument = 0;  // the first argument read as an integer (0 without one)
};

// "page\nfunction\ncount\nfirst": the page address is cut at the first line break.
inline std::string EncodeQuestion(const Question& question) {
  auto line = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  return line(question.page_url).substr(0, kMaxQuestion / 2) + "\n" + line(question.function).substr(0, 256) +
         "\n" + std::to_string(question.argument_count) + "\n" + std::to_string(question.first_argument);
}

inline bool DecodeQuestion(const std::string& text, Question& question) {
  if (text.size() > kMaxQuestion) return false;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.size() != 4) return false;
  auto number = [](const std::string& s, int& out) {
    if (s.empty() || s.size() > 11) return false;
    char* end = nullptr;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || value < -2147483648L || value > 2147483647L) return false;
    out = static_cast<int>(value);
    return true;
  };
  Question q;
  q.page_url = lines[0];
  q.function = lines[1];
  if (!number(lines[2], q.argument_count) || !number(lines[3], q.first_argument) || q.argument_count < 0)
    return false;
  question = q;
  return true;
}

// Answers: "u" not handled (the page's call fails), "b0"/"b1", "i<n>", "s<text>",
// "a<n>,<n>,..." (an array of integers).
inline std::string AnswerNotHandled() { return "u"; }
inline std::string AnswerBool(bool value) { return value ? "b1" : "b0"; }
inline std::string AnswerInt(int value) { return "i" + std::to_string(value); }
inline std::string AnswerText(const std::string& text) { return "s" + text.substr(0, kMaxAnswer - 1); }
inline std::string AnswerInts(const std::vector<int>& values) {
  std::string out = "a";
  for (std::size_t i = 0; i < values.size() && out.size() < kMaxAnswer - 16; ++i) {
    if (i) out += ",";
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace browser::script_protocol
