// The tables of a package that an installation reads, as plain rows.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glib-object.h>
#include <gio/gio.h>

#include "platform/msi/table_rows.h"

typedef struct _LibmsiDatabase LibmsiDatabase;

namespace msi {

class PackageTables : public TableRows {
 public:
  // Opens the package read-only; null with `error` set when it cannot be read.
  static std::unique_ptr<PackageTables> Open(const std::string& host_path, std::string& error);
  ~PackageTables() override;
  PackageTables(const PackageTables&) = delete;
  PackageTables& operator=(const PackageTables&) = delete;

  std::optional<std::vector<Row>> Rows(const std::string& table,
                                       const std::vector<std::string>& columns) const override;
  bool HasRows(const std::string& table) const override;
  // A stream of the package (an embedded cabinet); null when missing. Unref when done.
  GInputStream* Stream(const std::string& name) const;

 private:
  explicit PackageTables(LibmsiDatabase* database);
  // False for a table the package lacks: the library warns on standard error when asked for one.
  bool Exists(const std::string& table) const;

  LibmsiDatabase* database_;
  std::optional<std::set<std::string>> tables_;  // the package's tables; unset when unreadable
};

}  // namespace msi
