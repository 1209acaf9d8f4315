/*
 * Reads a Windows Installer package through libmsi for an installation. Open checks that the
 * compound file is whole before libmsi opens it read-only, and the constructor reads the `_Tables`
 * list once, so later queries skip tables the package lacks. Rows builds a SELECT for the named
 * columns and returns each record as strings, HasRows fetches only the first record, and Stream
 * finds a named stream in `_Streams`. Each query and record is released by an Unref guard when it
 * leaves scope, and each GError is freed once read.
 */
#include "platform/msi/package_tables.h"

#include <libmsi.h>

#include "platform/msi/compound_file_check.h"

namespace msi {
namespace {

// Drops the held reference at scope end, so every early return in the queries still releases its
// query and records; a failed query or fetch leaves null, which is skipped.
template <typename T>
struct Unref {
  T* object = nullptr;
  ~Unref() {
    if (object != nullptr) g_object_unref(object);
  }
};

// Copies a string the library allocated and frees it; null becomes "".
std::string Take(gchar* text) {
  std::string value = text == nullptr ? "" : text;
  g_free(text);
  return value;
}

}  // namespace

// The compound-file check runs before libmsi sees the file; when libmsi fails without a GError,
// `error` gets a generic text.
std::unique_ptr<PackageTables> PackageTables::Open(const std::string& host_path, std::string& error) {
  if (!CompoundFileIsWhole(host_path, error)) return nullptr;
  GError* failure = nullptr;
  LibmsiDatabase* database =
      libmsi_database_new(host_path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &failure);
  if (database == nullptr) {
    error = failure != nullptr ? failure->message : "not a Windows Installer package";
    if (failure != nullptr) g_error_free(failure);
    return nullptr;
  }
  return std::unique_ptr<PackageTables>(new PackageTables(database));
}

// On a failed query or a fetch error, `tables_` stays unset and Exists then answers true for every
// name.
PackageTables::PackageTables(LibmsiDatabase* database) : database_(database) {
  GError* failure = nullptr;
  Unref<LibmsiQuery> query{libmsi_query_new(database_, "SELECT `Name` FROM `_Tables`", &failure)};
  if (query.object != nullptr && libmsi_query_execute(query.object, nullptr, &failure)) {
    std::set<std::string> names;
    for (;;) {
      Unref<LibmsiRecord> record{libmsi_query_fetch(query.object, &failure)};
      if (record.object == nullptr) break;
      names.insert(Take(libmsi_record_get_string(record.object, 1)));
    }
    libmsi_query_close(query.object, nullptr);
    // A list read only in part is not used: each table is then asked for itself.
    if (failure == nullptr) tables_ = std::move(names);
  }
  if (failure != nullptr) g_error_free(failure);
}

PackageTables::~PackageTables() { g_object_unref(database_); }

bool PackageTables::Exists(const std::string& table) const {
  return !tables_ || tables_->count(table) != 0;
}

std::optional<std::vector<Row>> PackageTables::Rows(const std::string& table,
                                                    const std::vector<std::string>& columns) const {
  if (!Exists(table)) return std::nullopt;
  std::string sql = "SELECT ";
  // For example, columns {"File", "FileName"} on table "File" give "SELECT `File`, `FileName` FROM
  // `File`".
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", `" : "`") + columns[i] + "`";
  sql += " FROM `" + table + "`";
  GError* failure = nullptr;
  Unref<LibmsiQuery> query{libmsi_query_new(database_, sql.c_str(), &failure)};
  if (query.object == nullptr || !libmsi_query_execute(query.object, nullptr, &failure)) {
    if (failure != nullptr) g_error_free(failure);
    return std::nullopt;
  }
  std::vector<Row> rows;
  for (;;) {
    Unref<LibmsiRecord> record{libmsi_query_fetch(query.object, &failure)};
    if (record.object == nullptr) break;
    Row row;
    // Record fields count from 1; a null field becomes an empty string, so every row has one entry
    // per column and null cannot be told from "".
    for (guint field = 1; field <= columns.size(); ++field) {
      if (libmsi_record_is_null(record.object, field))
        row.emplace_back();
      else
        row.push_back(Take(libmsi_record_get_string(record.object, field)));
    }
    rows.push_back(std::move(row));
  }
  // A fetch error ends the loop the same way the last row does, and the rows read up to it are
  // still returned.
  if (failure != nullptr) g_error_free(failure);
  libmsi_query_close(query.object, nullptr);
  return rows;
}

bool PackageTables::HasRows(const std::string& table) const {
  if (!Exists(table)) return false;
  GError* failure = nullptr;
  Unref<LibmsiQuery> query{libmsi_query_new(database_, ("SELECT * FROM `" + table + "`").c_str(), &failure)};
  bool any = false;
  if (query.object != nullptr && libmsi_query_execute(query.object, nullptr, &failure)) {
    // One fetch is enough to know whether the table is empty.
    Unref<LibmsiRecord> record{libmsi_query_fetch(query.object, &failure)};
    any = record.object != nullptr;
    libmsi_query_close(query.object, nullptr);
  }
  if (failure != nullptr) g_error_free(failure);
  return any;
}

GInputStream* PackageTables::Stream(const std::string& name) const {
  GError* failure = nullptr;
  Unref<LibmsiQuery> query{libmsi_query_new(database_, "SELECT `Data` FROM `_Streams` WHERE `Name` = ?", &failure)};
  GInputStream* stream = nullptr;
  if (query.object != nullptr) {
    // Binds `name` to the `?` of the query.
    Unref<LibmsiRecord> parameter{libmsi_record_new(1)};
    libmsi_record_set_string(parameter.object, 1, name.c_str());
    if (libmsi_query_execute(query.object, parameter.object, &failure)) {
      Unref<LibmsiRecord> record{libmsi_query_fetch(query.object, &failure)};
      // The stream goes to the caller, who unrefs it.
      if (record.object != nullptr) stream = libmsi_record_get_stream(record.object, 1);
      libmsi_query_close(query.object, nullptr);
    }
  }
  if (failure != nullptr) g_error_free(failure);
  return stream;
}

}  // namespace msi
