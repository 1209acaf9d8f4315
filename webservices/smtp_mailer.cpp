#include "webservices/smtp_mailer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace webservices {
namespace {

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends one body line as lines of at most kMaxSmtpLineOctets, each with CR LF.
void AppendWrapped(std::string_view line, std::vector<std::string>& lines) {
  do {
    // A line that starts with "." gets one more on the wire (dot-stuffing).
    const std::size_t room = kMaxSmtpLineOctets - (!line.empty() && line.front() == '.' ? 1 : 0);
    std::size_t cut = std::min(line.size(), room);
    if (cut < line.size()) {
      // Back off to the start of a UTF-8 character (at most three continuation bytes).
      std::size_t start = cut;
      while (start > cut - 3 && IsUtf8Continuation(line[start])) --start;
      if (!IsUtf8Continuation(line[start])) cut = start;
    }
    lines.emplace_back(line.substr(0, cut));
    lines.back() += "\r\n";
    line.remove_prefix(cut);
  } while (!line.empty());
}

// The body's lines: CR LF, a bare LF and a bare CR each end a line.
void AppendBody(std::string_view body, std::vector<std::string>& lines) {
  for (;;) {
    const std::size_t end = body.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      AppendWrapped(body, lines);
      return;
    }
    AppendWrapped(body.substr(0, end), lines);
    const bool crlf = body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n';
    body.remove_prefix(end + (crlf ? 2 : 1));
  }
}

}  // namespace

std::string MailDateText(std::time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = std::labs(offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

SmtpMailer::SmtpMailer(const char* from, const char* server, const char* user,
                       const char* password, int port)
    : user_(TextOrEmpty(user)),
      password_(TextOrEmpty(password)),
      server_(TextOrEmpty(server)),
      port_(port),
      from_(TextOrEmpty(from)) {}

SmtpMailer::~SmtpMailer() {
  // The password does not outlive the mailer in freed memory.
  std::fill(password_.begin(), password_.end(), '\0');
}

std::vector<std::string> SmtpMailer::BuildMessage(const std::string& body) {
  return BuildMessage(body, std::time(nullptr));
}

std::vector<std::string> SmtpMailer::BuildMessage(const std::string& body, std::time_t sent) {
  std::vector<std::string> lines = {
      "Date: " + MailDateText(sent) + "\r\n",
      "MIME-Version: 1.0\r\n",
      "Content-Transfer-Encoding: 8bit\r\n",
      "Content-Type: text/html; \r\n",
      " Charset=\"UTF-8\"\r\n",
      "Subject: test_mail4\r\n",
      "\r\n",
  };
  AppendBody(body, lines);
  return lines;
}

std::size_t SmtpMailer::ReadPayload(char* buffer, std::size_t size, std::size_t count,
                                    void* payload) {
  auto* message = static_cast<SmtpPayload*>(payload);
  if (message == nullptr || size == 0 || count == 0) return 0;
  if (count > static_cast<std::size_t>(-1) / size) count = static_cast<std::size_t>(-1) / size;
  const std::size_t room = size * count;
  while (message->next_line < message->lines.size()) {
    const std::string& line = message->lines[message->next_line];
    if (message->offset >= line.size()) {  // also skips empty lines, which would end the data
      ++message->next_line;
      message->offset = 0;
      continue;
    }
    const std::size_t n = std::min(room, line.size() - message->offset);
    std::memcpy(buffer, line.data() + message->offset, n);
    message->offset += n;
    if (message->offset == line.size()) {
      ++message->next_line;
      message->offset = 0;
    }
    return n;
  }
  return 0;
}

bool SmtpMailer::Send(const std::string& body) {
  std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
  if (!handle) return false;
  CURL* curl = handle.get();
  SmtpPayload payload{BuildMessage(body)};
  std::unique_ptr<curl_slist, SlistDeleter> recipients;
  for (const std::string& recipient : recipients_) {
    curl_slist* grown = curl_slist_append(recipients.get(), recipient.c_str());
    if (grown == nullptr) return false;
    recipients.release();
    recipients.reset(grown);
  }
  char error[CURL_ERROR_SIZE] = {};
  const std::string url = server_ + ":" + std::to_string(port_);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // A bare host name means SMTP, and the mail (and its login) never goes anywhere else.
  curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "smtp");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!trusted_ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trusted_ca_file_.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from_.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &SmtpMailer::ReadPayload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  return curl_easy_perform(curl) == CURLE_OK;
}

}  // namespace webservices
