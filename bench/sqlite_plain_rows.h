/* The anchor of the local database benchmark: the Games rows written and read by plain C on
 * the SQLite library, with the file's default journal and sync mode, as the program's own
 * database does. */
#ifndef PARVOLO_BENCH_SQLITE_PLAIN_ROWS_H
#define PARVOLO_BENCH_SQLITE_PLAIN_ROWS_H

#ifdef __cplusplus
extern "C" {
#endif

#define PLAIN_COLUMNS 32

/* One row: column 0 and 1 and 23-28 are integers, the others UTF-8 texts. */
struct plain_row {
  long long integers[PLAIN_COLUMNS];
  char* texts[PLAIN_COLUMNS];
  int lengths[PLAIN_COLUMNS];
};

int plain_is_integer_column(int column);

/* Opens (creating) the file with the Games table. Null on failure. */
struct sqlite3* plain_open(const char* path);
/* INSERT OR REPLACE of every row in one transaction with one prepared statement; 0 on success. */
int plain_save_rows(struct sqlite3* db, struct plain_row* const* rows, int count);
/* Every row of SELECT * into freshly allocated rows, one block each (texts copied), read with
 * one sqlite3_column_value call per column; the number read, -1 on failure. */
int plain_load_rows(struct sqlite3* db, struct plain_row*** rows);
/* The same, the fifteen texts the program's record holds as wide text (names, paths, the
 * search string) decoded from UTF-8 into 4-byte characters (wchar_t, NUL-ended, in texts[]
 * and their character counts in lengths[]), as the record holds them. */
int plain_load_rows_wide(struct sqlite3* db, struct plain_row*** rows);
int plain_is_wide_column(int column);
void plain_free_rows(struct plain_row** rows, int count);
/* The first column of the pragma's first row as text into `text`; 0 on success. */
int plain_pragma_text(struct sqlite3* db, const char* pragma, char* text, int size);

#ifdef __cplusplus
}
#endif

#endif
