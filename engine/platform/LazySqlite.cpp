// SQLite, opened by the first call of the Lua module lsqlite3.

#include "platform/LazyLibrary.h"

#include <sqlite3.h>

// Defines SQLite as one lazy library, with forwarders for opening and closing, error reporting,
// exec, prepared statements, binding and column reads. Any forwarder opens the library, including
// sqlite3_libversion and sqlite3_errstr, which take no database. Arguments pass through unchanged,
// so sentinel destructors given to sqlite3_bind_text64, such as SQLITE_TRANSIENT, reach SQLite as
// they are. Each function is resolved once on its first call. If the library or a symbol is
// missing, the process ends with status 127 instead of getting an SQLite error code, so
// sqlite3_open cannot report that case.
LARK_LAZY_LIBRARY(sqliteLibrary, LARK_SONAME_SQLITE)

LARK_LAZY_FUNCTION(sqliteLibrary(), const char*, sqlite3_libversion, (void), ())
LARK_LAZY_FUNCTION(
    sqliteLibrary(), int, sqlite3_open, (const char* filename, sqlite3** database), (filename, database))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_close, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_close_v2, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_complete, (const char* sql), (sql))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_errcode, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(sqliteLibrary(), const char*, sqlite3_errmsg, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(sqliteLibrary(), const char*, sqlite3_errstr, (int code), (code))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_changes, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_total_changes, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(
    sqliteLibrary(), sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3 * database), (database))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_exec,
    (sqlite3 * database, const char* sql, int (*callback)(void*, int, char**, char**), void* data,
        char** error),
    (database, sql, callback, data, error))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_prepare_v2,
    (sqlite3 * database, const char* sql, int length, sqlite3_stmt** statement, const char** tail),
    (database, sql, length, statement, tail))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_step, (sqlite3_stmt * statement), (statement))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_reset, (sqlite3_stmt * statement), (statement))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_finalize, (sqlite3_stmt * statement), (statement))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_bind_double,
    (sqlite3_stmt * statement, int index, double value), (statement, index, value))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_bind_int, (sqlite3_stmt * statement, int index, int value),
    (statement, index, value))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_bind_int64,
    (sqlite3_stmt * statement, int index, sqlite3_int64 value), (statement, index, value))
LARK_LAZY_FUNCTION(
    sqliteLibrary(), int, sqlite3_bind_null, (sqlite3_stmt * statement, int index), (statement, index))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_bind_text64,
    (sqlite3_stmt * statement, int index, const char* text, sqlite3_uint64 length, void (*destructor)(void*),
        unsigned char encoding),
    (statement, index, text, length, destructor, encoding))
LARK_LAZY_FUNCTION(
    sqliteLibrary(), int, sqlite3_bind_parameter_count, (sqlite3_stmt * statement), (statement))
LARK_LAZY_FUNCTION(sqliteLibrary(), const char*, sqlite3_bind_parameter_name,
    (sqlite3_stmt * statement, int index), (statement, index))
LARK_LAZY_FUNCTION(sqliteLibrary(), int, sqlite3_column_count, (sqlite3_stmt * statement), (statement))
LARK_LAZY_FUNCTION(sqliteLibrary(), const char*, sqlite3_column_name, (sqlite3_stmt * statement, int column),
    (statement, column))
LARK_LAZY_FUNCTION(
    sqliteLibrary(), int, sqlite3_column_type, (sqlite3_stmt * statement, int column), (statement, column))
LARK_LAZY_FUNCTION(sqliteLibrary(), const void*, sqlite3_column_blob, (sqlite3_stmt * statement, int column),
    (statement, column))
LARK_LAZY_FUNCTION(
    sqliteLibrary(), int, sqlite3_column_bytes, (sqlite3_stmt * statement, int column), (statement, column))
LARK_LAZY_FUNCTION(sqliteLibrary(), double, sqlite3_column_double, (sqlite3_stmt * statement, int column),
    (statement, column))
LARK_LAZY_FUNCTION(sqliteLibrary(), sqlite3_int64, sqlite3_column_int64,
    (sqlite3_stmt * statement, int column), (statement, column))
