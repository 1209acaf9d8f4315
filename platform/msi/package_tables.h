// The tables of a package that an installation reads, as plain rows.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib-object.h>
#include <gio/gio.h>

typedef struct _LibmsiDatabase LibmsiDatabase;

namespace msi {

using Row = std::vector<std::string>;  // every column as text ("" for null)

class PackageTables {
 public:
  // Opens the package read-only; null with `error` set when it cannot be read.
  static std::unique_ptr<PackageTables> Open(const std::string& host_path, std::string& error);
  ~PackageTables();
  PackageTables(const PackageTables&) = delete;
  PackageTables& operator=(const PackageTables&) = delete;

  // The rows of a table (the named columns, in order); none when the table is missing.
  std::optional<std::vector<Row>> Rows(const std::string& table, const std::vector<std::string>& columns) const;
  // Whether the table exists and holds rows.
  bool HasRows(const std::string& table) const;
  // A stream of the package (an embedded cabinet); null when missing. Unref when done.
  GInputStream* Stream(const std::string& name) const;

 private:
  explicit PackageTables(LibmsiDatabase* database) : database_(database) {}
  LibmsiDatabase* database_;
};

}  // namespace msi
