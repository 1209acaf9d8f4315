/*
 * Builds a mail as a list of CRLF-terminated lines and sends it with a libcurl SMTP upload. Send
 * stamps a date and a random Message-ID, and BuildMessage writes the headers and appends the body
 * from EncodeBody. EncodeBody keeps lines as they are (8bit) when every line fits the SMTP limit,
 * and otherwise encodes them all as quoted-printable. libcurl then pulls the lines through
 * ReadPayload, which keeps its place in an SmtpPayload cursor between calls.
 */
#include "webservices/smtp_mailer.h"

#include <curl/curl.h>

#include <glog/logging.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string_view>

#include "webservices/curl_handles.h"

namespace webservices {
namespace {

// A null C string becomes empty, so every member holds a valid string.
std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The body's lines without their breaks: CR LF, a bare LF and a bare CR each end a line.
std::vector<std::string_view> BodyLines(std::string_view body) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = body.find_first_of("\r\n");
    // Example: "a\r\nb\rc" gives "a", "b", "c". A body ending in a break gives a final empty line,
    // so "a\n" gives "a" and "".
    if (end == std::string_view::npos) {
      lines.push_back(body);
      return lines;
    }
    lines.push_back(body.substr(0, end));
    // end + 1 is bounds-checked, so a lone CR at the very end is never read past.
    const bool crlf = body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n';
    body.remove_prefix(end + (crlf ? 2 : 1));
  }
}

// A line that starts with "." gets one more on the wire (dot-stuffing).
bool FitsSmtpLine(std::string_view line) {
  // Example: ".x" counts as 3 octets because the wire carries "..x".
  return line.size() + (!line.empty() && line.front() == '.' ? 1 : 0) <= kMaxSmtpLineOctets;
}

// One line in quoted-printable, cut by soft line breaks ("=" at the end) into wire lines.
void AppendQuotedPrintable(std::string_view line, std::vector<std::string>& lines) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string current;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    // Printable ASCII other than '=' stays literal, and so do space and tab unless they end the
    // line. Everything else is hex-escaped, so byte 0xC3 becomes "=C3" and '=' becomes "=3D".
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
    std::string token;
    if (literal) {
      token.assign(1, static_cast<char>(c));
    } else {
      token = {'=', kHex[c >> 4], kHex[c & 0x0F]};
    }
    // Room is left for the "=" of a soft line break, unless this is the line's last token.
    const std::size_t limit = kMaxQuotedPrintableLine - (last ? 0 : 1);
    if (current.size() + token.size() > limit) {
      // The break comes before the token, so a three-character escape is never split across wire
      // lines.
      lines.push_back(current + "=\r\n");
      current.clear();
    }
    current += token;
  }
  // Even an empty line yields one wire line, "\r\n".
  lines.push_back(current + "\r\n");
}

// Keeps a header value on its line.
std::string OneLine(std::string text) {
  // With CR and LF removed, a value can never start a header line of its own.
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

std::string DomainOf(const std::string& address) {
  const std::size_t at = address.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
  std::erase_if(domain, [](char c) { return c == '>' || c == '<' || std::isspace(static_cast<unsigned char>(c)); });
  return domain.empty() ? "localhost" : domain;
}

bool IsSmtps(const std::string& server) {
  return server.size() >= 8 && strncasecmp(server.c_str(), "smtps://", 8) == 0;
}

}  // namespace

std::string MailDateText(std::time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  // When the conversion fails the text is empty, and the Date header then has no value.
  if (localtime_r(&when, &local) == nullptr) return {};
  // tm_gmtoff is in seconds east of UTC. Example: 19800 gives 330 minutes and prints "+0530";
  // -18000 gives -300 and prints "-0500".
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = std::labs(offset_minutes);
  char text[64];
  // The modulo keeps both indexes inside the name tables.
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

EncodedBody SmtpMailer::EncodeBody(const std::string& body) {
  const std::vector<std::string_view> body_lines = BodyLines(body);
  EncodedBody encoded;
  // Example: if any single line is too long, every line of the body is quoted-printable, and the
  // header names one encoding for the whole body.
  if (std::all_of(body_lines.begin(), body_lines.end(), FitsSmtpLine)) {
    encoded.transfer_encoding = "8bit";
    for (std::string_view line : body_lines) encoded.lines.push_back(std::string(line) + "\r\n");
  } else {
    encoded.transfer_encoding = "quoted-printable";
    for (std::string_view line : body_lines) AppendQuotedPrintable(line, encoded.lines);
  }
  return encoded;
}

std::vector<std::string> SmtpMailer::BuildMessage(const MailHeader& header,
                                                  const std::string& body) {
  EncodedBody encoded = EncodeBody(body);
  std::string to;
  // Recipients are joined with ", " after their line breaks are removed.
  for (const std::string& recipient : header.to) to += (to.empty() ? "" : ", ") + OneLine(recipient);
  std::vector<std::string> lines = {
      "Date: " + MailDateText(header.date) + "\r\n",
      "From: " + OneLine(header.from) + "\r\n",
      "To: " + to + "\r\n",
      "Message-ID: " + OneLine(header.message_id) + "\r\n",
      "MIME-Version: 1.0\r\n",
      "Content-Transfer-Encoding: " + encoded.transfer_encoding + "\r\n",
      "Content-Type: text/html; \r\n",
      " Charset=\"UTF-8\"\r\n",
      "Subject: test_mail4\r\n",
      "\r\n",
  };
  // The body lines follow the empty line, which ends the headers.
  lines.insert(lines.end(), std::make_move_iterator(encoded.lines.begin()),
               std::make_move_iterator(encoded.lines.end()));
  return lines;
}

std::string SmtpMailer::NewMessageId(const std::string& from, std::time_t when) {
  std::random_device random;
  // Two draws from random_device, one shifted left by 32 and XORed with the other, fill the 64-bit
  // value printed as 16 hex digits.
  const std::uint64_t unique = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  char text[64];
  std::snprintf(text, sizeof text, "%016llx.%lld", static_cast<unsigned long long>(unique),
                static_cast<long long>(when));
  // The result has the form <16 hex digits.seconds@domain of from>.
  return "<" + std::string(text) + "@" + DomainOf(from) + ">";
}

std::size_t SmtpMailer::ReadPayload(char* buffer, std::size_t size, std::size_t count,
                                    void* payload) {
  auto* message = static_cast<SmtpPayload*>(payload);
  if (message == nullptr || size == 0 || count == 0) return 0;
  // count is clamped so that size * count cannot overflow.
  if (count > static_cast<std::size_t>(-1) / size) count = static_cast<std::size_t>(-1) / size;
  const std::size_t room = size * count;
  while (message->next_line < message->lines.size()) {
    const std::string& line = message->lines[message->next_line];
    if (message->offset >= line.size()) {  // also skips empty lines, which would end the data
      ++message->next_line;
      message->offset = 0;
      continue;
    }
    // At most room bytes are copied, so a long line spans several callbacks, and offset marks
    // where the next one resumes.
    const std::size_t n = std::min(room, line.size() - message->offset);
    std::memcpy(buffer, line.data() + message->offset, n);
    message->offset += n;
    if (message->offset == line.size()) {
      ++message->next_line;
      message->offset = 0;
    }
    return n;
  }
  // Returning 0 tells libcurl the message is complete.
  return 0;
}

bool SmtpMailer::Send(const std::string& body) {
  const std::time_t now = std::time(nullptr);
  // Date and Message-ID share one time value.
  const MailHeader header{from_, recipients_, now, NewMessageId(from_, now)};
  const std::vector<std::string> message = BuildMessage(header, body);
  std::unique_ptr<curl_slist, SlistDeleter> recipients;
  for (const std::string& recipient : recipients_) {
    curl_slist* grown = curl_slist_append(recipients.get(), recipient.c_str());
    if (grown == nullptr) return false;
    // curl_slist_append returns the whole list, so the old head is released rather than freed
    // before grown takes ownership.
    recipients.release();
    recipients.reset(grown);
  }
  // Example: a server of "mail.host" on port 587 gives "mail.host:587".
  const std::string url = server_ + ":" + std::to_string(port_);
  // With an account, the login and the mail need TLS: smtps, or STARTTLS that must succeed.
  const bool account = !user_.empty();
  // An account over a non-smtps URL requires STARTTLS (CURLUSESSL_ALL). An smtps URL, or sending
  // without an account, only tries TLS.
  const curl_usessl tls = account && !IsSmtps(server_) ? CURLUSESSL_ALL : CURLUSESSL_TRY;
  std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
  if (!handle) return false;
  CURL* curl = handle.get();
  SmtpPayload payload{message};
  // The buffer is zeroed so the log falls back to curl_easy_strerror when libcurl writes no
  // message, and it must live until perform returns.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  if (account) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // A bare host name means SMTP, and the mail (and its login) never goes anywhere else.
  curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "smtp");
  // Only SMTP and SMTPS are allowed, whatever scheme the server text names.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(tls));
  // Without a CA file, libcurl keeps its default trust store.
  if (!trusted_ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trusted_ca_file_.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from_.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &SmtpMailer::ReadPayload);
  // payload lives on this stack frame through curl_easy_perform, which hands it to each
  // ReadPayload call.
  curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
  // Upload mode makes libcurl send the message data that it reads through the callback.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // NOSIGNAL keeps libcurl from using signals for its timeouts, as it needs to when other threads
  // run.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The limit is at least 1 ms, because 0 would mean no timeout at all to libcurl.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, time_limit_.count())));
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) return true;
  // Never sent again in the clear.
  LOG(WARNING) << "mail: sending through " << url << " failed: "
               << (code == CURLE_USE_SSL_FAILED ? "the server offers no STARTTLS (the mail account's login and the mail go over TLS only)"
                   : error[0] != '\0'           ? error
                                                : curl_easy_strerror(code));
  return false;
}

}  // namespace webservices
