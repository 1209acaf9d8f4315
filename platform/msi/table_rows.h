// The rows of a package's tables, whatever holds them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace msi {

using Row = std::vector<std::string>;  // every column as text ("" for null)

class TableRows {
 public:
  virtual ~TableRows() = default;
  // The rows of a table (the named columns, in order); none when the table or a column is missing.
  virtual std::optional<std::vector<Row>> Rows(const std::string& table,
                                               const std::vector<std::string>& columns) const = 0;
  // Whether the table exists and holds rows.
  virtual bool HasRows(const std::string& table) const = 0;
};

}  // namespace msi
