/*
 * Writes and reads the Games table through the SQLite C API. plain_open opens or creates the file
 * and makes sure the table exists. plain_save_rows replaces rows in one transaction.
 * plain_load_rows and plain_load_rows_wide read every row into heap blocks, which plain_free_rows
 * releases given the count the load returned. Saving and loading both ask plain_is_integer_column
 * which of the 32 columns are integers, so binding and reading agree.
 */
#include "sqlite_plain_rows.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* The same table as gamelist_v6.dat's Games. */
static const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS Games (id INTEGER PRIMARY KEY, status INTEGER DEFAULT (0), "
    "gameName VARCHAR (1024), gameType VARCHAR (1024), gameLauncherEXE VARCHAR (1024), "
    "gameRealRunExe VARCHAR (1024), runParam VARCHAR (1024), setupFile VARCHAR (1024), "
    "unSetupExePath VARCHAR (1024), reserved9 VARCHAR (1024), configExePath VARCHAR (1024), "
    "installpath VARCHAR (1024), backGroundImageUrl VARCHAR (2048), "
    "backGroundImagePath VARCHAR (2048), icoUrl VARCHAR (2048), icoFilePath VARCHAR (2048), "
    "coverUrl VARCHAR (1024), coverFilePath VARCHAR (1024), shortcutIconUrl VARCHAR (1024), "
    "shortcutIconFilePath VARCHAR (1024), savedataFolder VARCHAR (1024), "
    "runEnvironments VARCHAR (1024), searchString VARCHAR (1024), locationSearchType INTEGER, "
    "maskColorID INTEGER, reserved25 INTEGER, uploadAuthority INTEGER, installType INTEGER, "
    "reserved28 INTEGER, compatibilityModeReg VARCHAR (1024), torrentUrl VARCHAR (1024), "
    "productName VARCHAR (1024));";

/* Has 32 placeholders in column order, so column n binds as parameter n + 1; a row whose id
   already exists replaces the old one. */
static const char kInsert[] =
    "INSERT OR REPLACE INTO Games VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?);";

/* These are id, status and locationSearchType through reserved28 in kSchema; every other column is
   bound and read as text. */
int plain_is_integer_column(int column) {
  return column == 0 || column == 1 || (column >= 23 && column <= 28);
}

struct sqlite3* plain_open(const char* path) {
  sqlite3* db = NULL;
  /* The same open flags as the program: its own lock serialises a connection, so SQLite takes no
     mutex per call. */
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_CREATE,
                      NULL) != SQLITE_OK) {
    /* A failed open can still hand back a handle, so it is closed here; a NULL handle is accepted
       too. */
    sqlite3_close_v2(db);
    return NULL;
  }
  /* A locked file is retried for up to 2000 ms before a call returns SQLITE_BUSY. */
  sqlite3_busy_timeout(db, 2000);
  /* A negative size counts KiB, so -32768 asks for about 32 MiB of page cache; failure is ignored. */
  sqlite3_exec(db, "PRAGMA cache_size = -32768;", NULL, NULL, NULL);
  /* IF NOT EXISTS lets an existing file with the table open as well. */
  if (sqlite3_exec(db, kSchema, NULL, NULL, NULL) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return NULL;
  }
  return db;
}

int plain_save_rows(struct sqlite3* db, struct plain_row* const* rows, int count) {
  sqlite3_stmt* insert = NULL;
  /* All rows of one call commit together, or none do. */
  if (sqlite3_exec(db, "begin;", NULL, NULL, NULL) != SQLITE_OK) return -1;
  if (sqlite3_prepare_v2(db, kInsert, -1, &insert, NULL) != SQLITE_OK) goto failed;
  for (int i = 0; i < count; ++i) {
    const struct plain_row* row = rows[i];
    for (int column = 0; column < PLAIN_COLUMNS; ++column) {
      /* SQLITE_STATIC makes SQLite use the row's buffers without copying, so they must stay valid
         until the step below. */
      if (plain_is_integer_column(column))
        sqlite3_bind_int(insert, column + 1, (int)row->integers[column]);
      else
        sqlite3_bind_text(insert, column + 1, row->texts[column], row->lengths[column],
                          SQLITE_STATIC);
    }
    /* Any failed row jumps to the rollback, which also undoes the rows already stepped in this
       call. */
    if (sqlite3_step(insert) != SQLITE_DONE) goto failed;
    /* Reset lets the one prepared statement run again; every column is rebound for the next row. */
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "commit;", NULL, NULL, NULL) != SQLITE_OK) goto failed;
  return 0;
/* Reached when prepare, a step or the commit fails; finalize accepts the NULL left by a failed
   prepare. */
failed:
  sqlite3_finalize(insert);
  sqlite3_exec(db, "rollback;", NULL, NULL, NULL);
  return -1;
}

/* Columns 2 to 11, the four path columns 13, 15, 17 and 19, and searchString (22): fifteen texts
   decoded by the wide load. */
int plain_is_wide_column(int column) {
  switch (column) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 13: case 15: case 17: case 19: case 22:
      return 1;
    default:
      return 0;
  }
}

/* UTF-8 into a new NUL-ended wchar_t array (a malformed byte is taken as U+FFFD); the
 * character count in *count. */
static wchar_t* decode_utf8(const unsigned char* text, int length, int* count) {
  /* Each byte yields at most one character, so length + 1 slots hold the result and its NUL. */
  wchar_t* wide = malloc(sizeof(wchar_t) * ((size_t)length + 1));
  if (wide == NULL) return NULL;
  int n = 0;
  for (int i = 0; i < length;) {
    const unsigned char c = text[i];
    /* The lead byte gives the continuation count: 0 for ASCII, 1 for 110xxxxx, 2 for 1110xxxx, 3
       for 11110xxx, -1 for a stray continuation or invalid lead. */
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    unsigned int point = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    /* A sequence running past the end, e.g. E2 82 with length 2, becomes one U+FFFD and decoding
       moves one byte on. */
    if (extra < 0 || i + extra >= length) {
      wide[n++] = 0xFFFD;
      ++i;
      continue;
    }
    int k = 1;
    /* Six bits are added per continuation byte: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9. */
    for (; k <= extra && (text[i + k] & 0xC0) == 0x80; ++k) point = (point << 6) | (text[i + k] & 0x3F);
    /* On a short sequence only the lead byte is replaced, so the byte that broke it is decoded on
       its own. */
    if (k <= extra) {
      wide[n++] = 0xFFFD;
      ++i;
      continue;
    }
    wide[n++] = (wchar_t)point;
    i += extra + 1;
  }
  wide[n] = 0;
  *count = n;
  return wide;
}

static int load_rows(struct sqlite3* db, struct plain_row*** result, int wide);

int plain_load_rows(struct sqlite3* db, struct plain_row*** result) { return load_rows(db, result, 0); }

int plain_load_rows_wide(struct sqlite3* db, struct plain_row*** result) { return load_rows(db, result, 1); }

static int load_rows(struct sqlite3* db, struct plain_row*** result, int wide) {
  sqlite3_stmt* select = NULL;
  /* The pointer array starts at 1024 and doubles when full: 1024, 2048, 4096. */
  int capacity = 1024;
  int count = 0;
  /* One block per row, as a map holds one node per record; the array holds pointers only. */
  struct plain_row** rows = malloc(sizeof(struct plain_row*) * (size_t)capacity);
  if (rows == NULL || sqlite3_prepare_v2(db, "SELECT * FROM Games", -1, &select, NULL) != SQLITE_OK) {
    free(rows);
    return -1;
  }
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    if (count == capacity) {
      capacity *= 2;
      struct plain_row** grown = realloc(rows, sizeof(struct plain_row*) * (size_t)capacity);
      /* On a failed allocation the loop leaves with rc still SQLITE_ROW, so the check below frees
         what was read and returns -1. */
      if (grown == NULL) break;
      rows = grown;
    }
    struct plain_row* row = malloc(sizeof(struct plain_row));
    if (row == NULL) break;
    rows[count++] = row;
    /* One call into the library per column, as the program reads them. */
    for (int column = 0; column < PLAIN_COLUMNS; ++column) {
      sqlite3_value* value = sqlite3_column_value(select, column);
      /* Every field starts empty, so NULL texts stay NULL with length 0 and plain_free_rows can
         free every slot. */
      row->texts[column] = NULL;
      row->lengths[column] = 0;
      row->integers[column] = 0;
      if (plain_is_integer_column(column)) {
        row->integers[column] = sqlite3_value_int(value);
        continue;
      }
      /* SQL NULL gives NULL here; the byte count is read after the text so that it measures the
         UTF-8 form. */
      const unsigned char* text = sqlite3_value_text(value);
      if (text == NULL) continue;
      const int length = sqlite3_value_bytes(value);
      if (wide && plain_is_wide_column(column)) {
        /* Here lengths holds the character count, not bytes; if the allocation fails, the text
           stays NULL with length 0. */
        row->texts[column] = (char*)decode_utf8(text, length, &row->lengths[column]);
        continue;
      }
      /* The length + 1 bytes include SQLite's NUL terminator. */
      row->texts[column] = malloc((size_t)length + 1);
      memcpy(row->texts[column], text, (size_t)length + 1);
      row->lengths[column] = length;
    }
  }
  sqlite3_finalize(select);
  *result = rows;
  /* Only SQLITE_DONE means every row was read; a step error or a break frees them all. */
  if (rc != SQLITE_DONE) {
    plain_free_rows(rows, count);
    *result = NULL;
    return -1;
  }
  return count;
}

/* Integer columns hold NULL texts, and free ignores NULL. */
void plain_free_rows(struct plain_row** rows, int count) {
  if (rows == NULL) return;
  for (int i = 0; i < count; ++i) {
    for (int column = 0; column < PLAIN_COLUMNS; ++column) free(rows[i]->texts[column]);
    free(rows[i]);
  }
  free(rows);
}

int plain_pragma_text(struct sqlite3* db, const char* pragma, char* text, int size) {
  sqlite3_stmt* statement = NULL;
  int found = -1;
  if (sqlite3_prepare_v2(db, pragma, -1, &statement, NULL) != SQLITE_OK) return -1;
  if (sqlite3_step(statement) == SQLITE_ROW && size > 0) {
    const unsigned char* value = sqlite3_column_text(statement, 0);
    snprintf(text, (size_t)size, "%s", value == NULL ? "" : (const char*)value);
    found = 0;
  }
  sqlite3_finalize(statement);
  return found;
}
