// The local game database with a catalogue of 20,000 games: SaveAll (one transaction, one
// prepared insert reused) and LoadGames, in rows per second of wall-clock time, each side by
// side with a plain C program on the SQLite library doing the same rows in the same folder,
// journal mode, sync mode and cache size (checked at start), reading each column with one
// sqlite3_column_value call as ours does (bench/sqlite_plain_rows.c).
//
// Each side runs in a process of its own (this program started again for it), so that
// neither allocates from the free lists the other just left, with the heap as the client has
// it (glibc's defaults). The client loads its games once, at start-up, into an empty map: the
// LoadGames figure with the target is one load in a process started for it, with the page
// faults of its fresh memory. The steady rows beside it (one process per side serving the
// rounds, the two asked in turn, the first of a pair alternating) show repeated loads; SaveAll
// is measured that way. LoadGames is set against a second anchor too, which holds the fifteen
// texts the record holds as wide text in 4-byte characters as the record does: the part of
// the gap those texts explain.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "bench/sqlite_plain_rows.h"
#include "games/local_game_database.h"
#include "platform/win/paths.h"

extern char** environ;

namespace {

constexpr int kGames = 20000;
constexpr int kRounds = 15;         // of each side, in steady processes
constexpr int kStartUpRounds = 10;  // of each side, a process each
const std::wstring kFolder = L"C:\\bench\\userdata";
using Clock = std::chrono::steady_clock;

std::map<int, games::GameInfo> MakeCatalogue() {
  std::map<int, games::GameInfo> catalogue;
  for (int i = 0; i < kGames; ++i) {
    games::GameInfo game;
    game.id = games::kFirstGameId + i;
    game.gameName = L"游戏名称 " + std::to_wstring(i);
    game.gameType = L"角色扮演";
    game.gameLauncherEXE = L"bin\\launcher.exe";
    game.gameRealRunExe = L"game.exe";
    game.setupFile = L"Game" + std::to_wstring(i) + L"\\setup.exe";
    game.installpath = L"D:\\Games\\Game" + std::to_wstring(i) + L"\\";
    game.background = {L"bg.jpg", L"C:\\cache\\bg" + std::to_wstring(i) + L".jpg",
                       "http://img.example/bg/" + std::to_string(i) + ".jpg"};
    game.icon = {L"", L"C:\\cache\\ico" + std::to_wstring(i) + L".png",
                 "http://img.example/ico/" + std::to_string(i) + ".png"};
    game.cover = game.icon;
    game.shortcutIcon = game.icon;
    game.savedataFolder = "C:\\Users\\u\\Documents\\Saves";
    game.runEnvironments = {1, 2, 3};
    game.searchString = L"SOFTWARE\\Maker\\Game";
    game.torrentUrl = "http://t.example/" + std::to_string(i) + ".torrent";
    game.productName = "Game " + std::to_string(i);
    game.needsSave = true;
    catalogue.emplace(game.id, std::move(game));
  }
  return catalogue;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::string PlainPath() {
  const auto folder = win::ToHostPath(kFolder);
  return folder ? (*folder / "plain_rows.db").string() : std::string();
}

// Our file and the plain program's beside it, holding the same rows, made once by the parent.
bool MakeFiles() {
  auto ours = games::LocalGameDatabase::Make(kFolder);
  if (ours->SaveAll(MakeCatalogue()) != kGames) return false;
  sqlite3* plain = plain_open(PlainPath().c_str());
  sqlite3* ours_handle = ours->Open();
  if (plain == nullptr || ours_handle == nullptr) return false;
  plain_row** rows = nullptr;
  const int count = plain_load_rows(ours_handle, &rows);
  const bool saved = count == kGames && plain_save_rows(plain, rows, count) == 0;
  plain_free_rows(rows, count);
  // The same durability on both sides: a difference here makes the anchor meaningless.
  bool same = saved;
  for (const char* pragma : {"PRAGMA journal_mode", "PRAGMA synchronous", "PRAGMA cache_size",
                             "PRAGMA page_size", "PRAGMA locking_mode"}) {
    char ours_text[64] = "";
    char plain_text[64] = "";
    if (plain_pragma_text(ours_handle, pragma, ours_text, sizeof ours_text) != 0 ||
        plain_pragma_text(plain, pragma, plain_text, sizeof plain_text) != 0 ||
        std::string(ours_text) != plain_text) {
      std::fprintf(stderr, "%s differs: ours %s, anchor %s\n", pragma, ours_text, plain_text);
      same = false;
    }
  }
  sqlite3_close_v2(plain);
  return same;
}

bool WarmCache(sqlite3* connection) {
  return connection != nullptr && sqlite3_exec(connection, "SELECT count(*) FROM Games", nullptr,
                                               nullptr, nullptr) == SQLITE_OK;
}

long PageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

struct Times {
  double wall = -1;  // negative: the run failed
  double cpu = 0;
  long faults = 0;
};

// One side of the benchmark in its child process: what it opens once, then one run a call.
class Side {
 public:
  virtual ~Side() = default;
  virtual bool Open() = 0;
  virtual bool RunOnce() = 0;
  // After the clock stopped: what the run made is freed.
  virtual void Release() {}

  Times Timed() {
    const long faults = PageFaults();
    const double cpu = bench_summary::ProcessCpuSeconds();
    const auto start = Clock::now();
    if (!RunOnce()) return {};
    return {Seconds(Clock::now() - start), bench_summary::ProcessCpuSeconds() - cpu, PageFaults() - faults};
  }
};

class OursSave : public Side {
 public:
  bool Open() override {
    database_ = games::LocalGameDatabase::Make(kFolder);
    catalogue_ = MakeCatalogue();
    return WarmCache(database_->Open());
  }
  bool RunOnce() override { return database_->SaveAll(catalogue_) == kGames; }

 private:
  std::unique_ptr<games::LocalGameDatabase::LocalGameDatabaseImpl> database_;
  std::map<int, games::GameInfo> catalogue_;
};

// Into an empty map, as at start-up.
class OursLoad : public Side {
 public:
  bool Open() override {
    database_ = games::LocalGameDatabase::Make(kFolder);
    return WarmCache(database_->Open());
  }
  bool RunOnce() override {
    loaded_ = std::make_unique<std::map<int, games::GameInfo>>();
    return database_->LoadGames(*loaded_) && loaded_->size() == kGames;
  }
  void Release() override { loaded_.reset(); }

 private:
  std::unique_ptr<games::LocalGameDatabase::LocalGameDatabaseImpl> database_;
  std::unique_ptr<std::map<int, games::GameInfo>> loaded_;
};

class PlainSide : public Side {
 public:
  ~PlainSide() override {
    plain_free_rows(rows_, count_);
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }
  bool Open() override {
    db_ = plain_open(PlainPath().c_str());
    return WarmCache(db_);
  }

 protected:
  void FreeRows() {
    plain_free_rows(rows_, count_);
    rows_ = nullptr;
    count_ = 0;
  }
  sqlite3* db_ = nullptr;
  plain_row** rows_ = nullptr;
  int count_ = 0;
};

class PlainSave : public PlainSide {
 public:
  bool Open() override {
    if (!PlainSide::Open()) return false;
    count_ = plain_load_rows(db_, &rows_);
    return count_ == kGames;
  }
  bool RunOnce() override { return plain_save_rows(db_, rows_, count_) == 0; }
};

class PlainLoad : public PlainSide {
 public:
  explicit PlainLoad(bool wide) : wide_(wide) {}
  void Release() override { FreeRows(); }
  bool RunOnce() override {
    count_ = wide_ ? plain_load_rows_wide(db_, &rows_) : plain_load_rows(db_, &rows_);
    return count_ == kGames;
  }

 private:
  bool wide_;
};

std::unique_ptr<Side> MakeSide(const std::string& kind) {
  if (kind == "ours-save") return std::make_unique<OursSave>();
  if (kind == "plain-save") return std::make_unique<PlainSave>();
  if (kind == "ours-load") return std::make_unique<OursLoad>();
  if (kind == "plain-load") return std::make_unique<PlainLoad>(false);
  if (kind == "wide-load") return std::make_unique<PlainLoad>(true);
  return nullptr;
}

// The child: opens its side, then runs it once for each "go" line on standard input (or once,
// with --once), printing "<wall> <cpu> <faults>" for each run.
int ServeSide(const std::string& kind, bool once) {
  const std::unique_ptr<Side> side = MakeSide(kind);
  if (!side || !side->Open()) return 1;
  char line[16];
  while (once || std::fgets(line, sizeof line, stdin) != nullptr) {
    const Times times = side->Timed();
    side->Release();
    std::printf("%.9f %.9f %ld\n", times.wall, times.cpu, times.faults);
    std::fflush(stdout);
    if (once) break;
  }
  return 0;
}

// This program started again as one side, talked to through two pipes.
class Child {
 public:
  Child(const std::string& kind, bool once) {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return;
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    std::string self = "/proc/self/exe";
    std::string mode = once ? "--once" : "--serve";
    std::string side = kind;
    char* argv[] = {self.data(), mode.data(), side.data(), nullptr};
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = ::fdopen(to_child[1], "w");
    output_ = ::fdopen(from_child[0], "r");
  }
  ~Child() {
    if (input_ != nullptr) std::fclose(input_);  // its end of input: the child ends
    if (output_ != nullptr) std::fclose(output_);
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // One run: asked for (unless the child runs once by itself) and its times read.
  Times Run(bool ask = true) {
    Times times;
    if (pid_ <= 0 || input_ == nullptr || output_ == nullptr) return times;
    if (ask && (std::fputs("go\n", input_) < 0 || std::fflush(input_) != 0)) return times;
    char line[128];
    if (std::fgets(line, sizeof line, output_) == nullptr ||
        std::sscanf(line, "%lf %lf %ld", &times.wall, &times.cpu, &times.faults) != 3)
      return {};
    return times;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

struct Rounds {
  std::vector<double> ours;   // wall seconds of each round
  std::vector<double> anchor;
  std::vector<double> ratios;  // anchor / ours of each round
  double ours_cpu = 0;
  double anchor_cpu = 0;
  long ours_faults = 0;  // of the last run
  long anchor_faults = 0;
  bool failed = false;
};

void Add(Rounds& rounds, const Times& ours, const Times& anchor) {
  if (ours.wall <= 0 || anchor.wall <= 0) {
    rounds.failed = true;
    return;
  }
  rounds.ours.push_back(ours.wall);
  rounds.anchor.push_back(anchor.wall);
  rounds.ratios.push_back(anchor.wall / ours.wall);
  rounds.ours_cpu += ours.cpu;
  rounds.anchor_cpu += anchor.cpu;
  rounds.ours_faults = ours.faults;
  rounds.anchor_faults = anchor.faults;
}

// Steady processes, one a side; each round runs them in turn, the first alternating. Several
// anchors share the rounds: the order of all of them turns round by round.
std::vector<Rounds> SteadyRounds(const std::string& ours_kind, const std::vector<std::string>& anchor_kinds) {
  Child ours(ours_kind, false);
  std::vector<std::unique_ptr<Child>> anchors;
  for (const std::string& kind : anchor_kinds) anchors.push_back(std::make_unique<Child>(kind, false));
  std::vector<Rounds> rounds(anchor_kinds.size());
  // One untimed run of each first.
  ours.Run();
  for (auto& anchor : anchors) anchor->Run();
  const std::size_t sides = anchors.size() + 1;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Times> times(sides);
    for (std::size_t k = 0; k < sides; ++k) {
      const std::size_t who = (k + static_cast<std::size_t>(round)) % sides;
      times[who] = who == 0 ? ours.Run() : anchors[who - 1]->Run();
    }
    for (std::size_t a = 0; a < anchors.size(); ++a) Add(rounds[a], times[0], times[a + 1]);
  }
  return rounds;
}

// A process started for each load, the sides in turn (the order turning round by round):
// ours, then each anchor.
std::vector<Rounds> StartUpRounds(const std::vector<std::string>& anchor_kinds) {
  std::vector<Rounds> rounds(anchor_kinds.size());
  const std::size_t sides = anchor_kinds.size() + 1;
  for (int round = 0; round < kStartUpRounds; ++round) {
    std::vector<Times> times(sides);
    for (std::size_t k = 0; k < sides; ++k) {
      const std::size_t who = (k + static_cast<std::size_t>(round)) % sides;
      times[who] = Child(who == 0 ? "ours-load" : anchor_kinds[who - 1], true).Run(false);
    }
    for (std::size_t a = 0; a < anchor_kinds.size(); ++a) Add(rounds[a], times[0], times[a + 1]);
  }
  return rounds;
}

void Summarize(const std::string& figure, const Rounds& rounds, const std::string& anchor_name,
               const std::string& target) {
  if (rounds.failed || rounds.ours.empty()) {
    std::fprintf(stderr, "%s: a run failed\n", figure.c_str());
    return;
  }
  using bench_summary::Median;
  using bench_summary::Rate;
  const double n = static_cast<double>(rounds.ours.size());
  std::printf("%s: ours %.0f rows/s, %s %.0f rows/s (medians); ratio %s; CPU %.0f / %.0f rows/CPU s\n",
              figure.c_str(), kGames / Median(rounds.ours), anchor_name.c_str(),
              kGames / Median(rounds.anchor), bench_summary::RatioText(rounds.ratios).c_str(),
              kGames * n / rounds.ours_cpu, kGames * n / rounds.anchor_cpu);
  bench_summary::AddRow(figure, Rate(kGames / Median(rounds.ours), "rows/s"),
                        anchor_name + ": " + Rate(kGames / Median(rounds.anchor), "rows/s"),
                        rounds.ratios, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "--serve") == 0 || std::strcmp(argv[1], "--once") == 0))
    return ServeSide(argv[2], std::strcmp(argv[1], "--once") == 0);
  // A root of the benchmark's own, which the sides it starts inherit.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("parvolo-db-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  setenv("PARVOLO_ROOT", root.c_str(), 1);
  int status = 0;
  if (!MakeFiles()) {
    std::fprintf(stderr, "cannot make the database files\n");
    status = 1;
  } else {
    const std::vector<Rounds> start_up = StartUpRounds({"plain-load", "wide-load"});
    Summarize("LoadGames at start-up, 20,000 games, a process started for each load", start_up[0],
              "plain C + sqlite3", ">= 0.95 (median)");
    Summarize("LoadGames at start-up against the anchor with 4-byte wide texts", start_up[1],
              "plain C + sqlite3, wide texts", "(the part of the gap the wide texts explain)");
    if (!start_up[0].failed && !start_up[1].failed)
      std::printf("page faults of one load at start-up: ours %ld, plain C %ld, plain C with wide texts %ld\n",
                  start_up[0].ours_faults, start_up[0].anchor_faults, start_up[1].anchor_faults);
    const std::vector<Rounds> loads = SteadyRounds("ours-load", {"plain-load", "wide-load"});
    Summarize("LoadGames repeated, each side in a steady process (default heap)", loads[0],
              "plain C + sqlite3", "(beside the start-up row)");
    Summarize("LoadGames repeated against the anchor with 4-byte wide texts", loads[1],
              "plain C + sqlite3, wide texts", "(the part of the gap the wide texts explain)");
    // The saves last: the files the loads read are as one save wrote them.
    Summarize("SaveAll, 20,000 games, each side in its own process",
              SteadyRounds("ours-save", {"plain-save"})[0], "plain C + sqlite3", ">= 0.95 (median)");
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
