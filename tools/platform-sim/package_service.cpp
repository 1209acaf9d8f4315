/*
 * Serves files from one folder over GET and HEAD, with single byte ranges and an optional
 * send-rate limit. Serve confines the request path to the folder twice, first by its parts and
 * then by resolving links. It picks 200, 206 or 416 from the Range header, and streams the file
 * through a content provider that sends one piece per call. Paths under kVipPrefix skip pacing;
 * every other reply books its pieces on the Pacer that was current when it began, so all those
 * downloads share one rate.
 */
#include "tools/platform-sim/package_service.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform_sim {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

enum class RangeKind { kNone, kSatisfiable, kUnsatisfiable };

std::optional<std::uint64_t> Number(const std::string& text) {
  // More than 19 digits is refused before std::stoull, because every 19-digit number fits in 64
  // bits. Digits only, so signs and spaces are refused too.
  if (text.empty() || text.size() > 19) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return std::stoull(text);
}

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range against a file of `size` bytes. A header
// of another form (several ranges, other units) is ignored, as a server may.
RangeKind ParseRange(const std::string& header, std::uint64_t size, ByteRange& range) {
  const std::string prefix = "bytes=";
  if (header.rfind(prefix, 0) != 0) return RangeKind::kNone;
  const std::string spec = header.substr(prefix.size());
  const std::size_t dash = spec.find('-');
  if (dash == std::string::npos || spec.find(',') != std::string::npos) return RangeKind::kNone;
  const std::string head = spec.substr(0, dash);
  const std::string tail = spec.substr(dash + 1);
  // For a 1000-byte file, bytes=-200 gives 800-999 and bytes=-5000 gives 0-999. bytes=-0, or any
  // suffix of an empty file, is unsatisfiable.
  if (head.empty()) {
    const std::optional<std::uint64_t> suffix = Number(tail);
    if (!suffix) return RangeKind::kNone;
    if (*suffix == 0 || size == 0) return RangeKind::kUnsatisfiable;
    range.first = size - std::min(*suffix, size);
    range.last = size - 1;
    return RangeKind::kSatisfiable;
  }
  const std::optional<std::uint64_t> first = Number(head);
  // An open end reads as the largest value and is cut to the file: bytes=500- and bytes=500-2000
  // both give 500-999. bytes=1000- is unsatisfiable, and bytes=5-3 is ignored, so the whole file
  // is sent.
  const std::optional<std::uint64_t> last = tail.empty() ? std::optional<std::uint64_t>(UINT64_MAX)
                                                         : Number(tail);
  if (!first || !last || *last < *first) return RangeKind::kNone;
  if (*first >= size) return RangeKind::kUnsatisfiable;
  range.first = *first;
  range.last = std::min(*last, size - 1);
  return RangeKind::kSatisfiable;
}

// The file a request path names inside `folder`; nullopt when it would leave the folder.
std::optional<fs::path> Confine(const fs::path& folder, const std::string& request_path) {
  fs::path relative;
  std::size_t start = 0;
  // The <= lets the part after the last slash be read. Empty parts from leading, doubled or
  // trailing slashes are skipped, so /a//b.torrent becomes a/b.torrent under the folder.
  while (start <= request_path.size()) {
    std::size_t end = request_path.find('/', start);
    if (end == std::string::npos) end = request_path.size();
    const std::string part = request_path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == ".." || part.find('\\') != std::string::npos ||
        part.find('\0') != std::string::npos)
      return std::nullopt;
    relative /= part;
  }
  return folder / relative;
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  // Both paths are resolved through links, so a link inside the folder that points out of it
  // fails. Whole path parts are compared, so /srv/pk2 is not inside /srv/pk.
  const fs::path resolved = fs::canonical(path, error);
  if (error) return false;
  const fs::path base = fs::canonical(folder, error);
  if (error) return false;
  auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  return mismatch.first == base.end();
}

const char* ContentType(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".torrent") return "application/x-bittorrent";
  if (extension == ".png") return "image/png";
  if (extension == ".ini" || extension == ".txt") return "text/plain";
  return "application/octet-stream";
}

// The longest single wait of a paced reply, so that a stopping listener is not held long.
constexpr auto kLongestPause = std::chrono::milliseconds(200);

}  // namespace

// Hands out send times: a piece of n bytes may go once the n bytes before it had their time.
class PackageService::Pacer {
 public:
  explicit Pacer(std::uint64_t rate) : rate_(rate) {}
  std::uint64_t rate() const { return rate_; }
  // Pieces small enough for about ten a second.
  std::size_t PieceSize() const {
    // At 1,000,000 bytes a second a tenth is 100,000, which is cut to 65,536. At 50 bytes a second
    // pieces are 5 bytes, and below 10 bytes a second they are 1 byte.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(rate_ / 10, 1, kChunk));
  }
  // Books `bytes` more; the time they may be sent at.
  std::chrono::steady_clock::time_point Book(std::size_t bytes) {
    using Clock = std::chrono::steady_clock;
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // Idle time is not banked: a free pacer starts from now, so a burst after a pause is still
    // held to the rate. At 1000 bytes a second, booking 100 bytes moves the next slot 0.1 s on.
    if (next_ < now) next_ = now;
    const Clock::time_point due = next_;
    next_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / static_cast<double>(rate_)));
    return due;
  }

 private:
  const std::uint64_t rate_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point next_{};
};

void PackageService::SetBytesPerSecond(std::uint64_t rate) {
  std::lock_guard lock(mutex_);
  // A rate of 0 removes the pacer. Replies already sending keep the shared pacer they took.
  pacer_ = rate == 0 ? nullptr : std::make_shared<Pacer>(rate);
}

std::uint64_t PackageService::bytes_per_second() const {
  std::lock_guard lock(mutex_);
  return pacer_ ? pacer_->rate() : 0;
}

void PackageService::SetFolder(const fs::path& folder) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
}

fs::path PackageService::folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void PackageService::Serve(const httplib::Request& request, httplib::Response& response) const {
  // The ranges are answered here; the HTTP library must not cut the body again.
  const_cast<httplib::Request&>(request).ranges.clear();
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    return;
  }
  const fs::path root = folder();
  const bool vip = request.path.rfind(kVipPrefix, 0) == 0;
  // The prefix is dropped except for its last character, which then starts the path looked up in
  // the folder.
  const std::string path = vip ? request.path.substr(kVipPrefix.size() - 1) : request.path;
  const std::optional<fs::path> file = root.empty() ? std::nullopt : Confine(root, path);
  // A path with a ".", "..", backslash or NUL part gets 403. With no folder set, every path falls
  // through to 404.
  if (!root.empty() && !file) {
    response.status = 403;
    return;
  }
  std::error_code error;
  if (!file || !fs::is_regular_file(*file, error) || !IsInside(*file, root)) {
    response.status = 404;
    return;
  }
  const std::uint64_t size = fs::file_size(*file, error);
  if (error) {
    response.status = 404;
    return;
  }
  response.set_header("Accept-Ranges", "bytes");
  // The default range is the whole file. For an empty file it reads 0-0, but the length below is
  // set to 0.
  ByteRange range{0, size == 0 ? 0 : size - 1};
  switch (ParseRange(request.get_header_value("Range"), size, range)) {
    case RangeKind::kUnsatisfiable:
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    case RangeKind::kSatisfiable:
      response.status = 206;
      response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                               std::to_string(range.last) + "/" +
                                               std::to_string(size));
      break;
    case RangeKind::kNone:
      response.status = 200;
      break;
  }
  const std::uint64_t length = size == 0 ? 0 : range.last - range.first + 1;
  if (length == 0) {
    response.set_content("", ContentType(*file));
    return;
  }
  // The stream, start and booking are held by shared pointers because the provider is stored in
  // the response and called for each piece after Serve has returned.
  auto input = std::make_shared<std::ifstream>(*file, std::ios::binary);
  const std::uint64_t first = range.first;
  std::shared_ptr<Pacer> pacer;
  if (!vip) {
    std::lock_guard lock(mutex_);
    pacer = pacer_;
  }
  // A paced reply books its next piece, then waits for it in short naps (the library asks
  // again after a call that wrote nothing, unless the server is stopping).
  auto booked = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  response.set_content_provider(
      length, ContentType(*file),
      [input, first, pacer, booked](std::size_t offset, std::size_t wanted,
                                    httplib::DataSink& sink) {
        // Each call sends at most one piece: the wanted size cut to PieceSize when paced, else to
        // 64 KiB.
        std::vector<char> buffer(std::min(wanted, pacer ? pacer->PieceSize() : kChunk));
        if (pacer) {
          // A piece is booked once. Calls that come back early only nap up to 200 ms and return
          // true with nothing written. The booking is cleared when the piece goes out, so the next
          // call books the next piece.
          if (!*booked) *booked = pacer->Book(buffer.size());
          const auto wait = **booked - std::chrono::steady_clock::now();
          if (wait > std::chrono::steady_clock::duration::zero()) {
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(wait, kLongestPause));
            return true;
          }
          booked->reset();
        }
        // Each call seeks by the library's offset from the range start, so offset 0 of a range
        // beginning at 800 reads byte 800.
        input->seekg(static_cast<std::streamoff>(first + offset));
        input->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = input->gcount();
        // A read that gets nothing, as when the file has shrunk since its size was taken, ends the
        // reply with false.
        if (got <= 0) return false;
        return sink.write(buffer.data(), static_cast<std::size_t>(got));
      });
}

}  // namespace platform_sim
