// The installation plan worked out from any tables a package may hold, the tables given as
// text: "[Table]" starts a table, its next line names the columns, every later line is a
// row; cells are separated by tabs.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/install_plan_checks.h"
#include "platform/msi/table_rows.h"

namespace {

// Always returns at least one part, and adjacent separators give empty parts: "a\t\tb" gives {"a",
// "", "b"}. A trailing newline therefore adds an empty line, and that line becomes a row.
std::vector<std::string> Split(std::string_view line, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(separator, start);
    parts.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

class TextTables : public msi::TableRows {
 public:
  explicit TextTables(std::string_view text) {
    Table* table = nullptr;
    for (const std::string& line : Split(text, '\n')) {
      // "[]" is too short to be a header, so it is read as a column line or as a row.
      if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
        // A repeated header resets its table, so the later block replaces the earlier one. Lines
        // before the first header are ignored.
        table = &tables_[line.substr(1, line.size() - 2)];
        *table = {};
      } else if (table != nullptr && !table->named) {
        table->columns = Split(line, '\t');
        table->named = true;
      } else if (table != nullptr) {
        table->rows.push_back(Split(line, '\t'));
      }
    }
  }

  // Projects each row onto the requested columns, in the order they were requested. A missing
  // table or column gives nullopt, and short rows are padded with "". Example: with columns "A\tB"
  // and the row "x", asking for {"B", "A"} gives {"", "x"}.
  std::optional<std::vector<msi::Row>> Rows(const std::string& name,
                                            const std::vector<std::string>& columns) const override {
    const auto table = tables_.find(name);
    if (table == tables_.end()) return std::nullopt;
    std::vector<std::size_t> picked;
    for (const std::string& column : columns) {
      std::size_t index = 0;
      while (index < table->second.columns.size() && table->second.columns[index] != column) ++index;
      if (index == table->second.columns.size()) return std::nullopt;
      picked.push_back(index);
    }
    std::vector<msi::Row> rows;
    for (const std::vector<std::string>& cells : table->second.rows) {
      msi::Row row;
      for (std::size_t index : picked) row.push_back(index < cells.size() ? cells[index] : "");
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // A table that has only its column line counts as having no rows.
  bool HasRows(const std::string& name) const override {
    const auto table = tables_.find(name);
    return table != tables_.end() && !table->second.rows.empty();
  }

 private:
  struct Table {
    bool named = false;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
  };
  std::map<std::string, Table> tables_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TextTables tables(fuzz::AsText(data, size));
  const std::wstring root = L"C:\\fuzz\\Game\\";
  const std::map<std::string, std::wstring> properties = {{"GAMEPATH", root}};
  std::wstring refusal;
  // The refusal text is ignored. Only a plan that is produced gets checked, against the same root
  // and game id.
  const auto plan = msi::PlanInstall(tables, properties, L"30001", refusal);
  if (plan) fuzz::CheckInstallPlan(*plan, root, tables, L"30001");
  return 0;
}
