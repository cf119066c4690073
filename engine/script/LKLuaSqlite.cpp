// A small SQLite binding with the common calls of lsqlite3:
//   sqlite3.open(file), sqlite3.open_memory(), sqlite3.version(), sqlite3.complete(sql), result codes
//   (sqlite3.OK, ROW, DONE, ...);
//   db:exec(sql [, callback, udata]), db:prepare(sql), db:nrows/rows/urows(sql), db:close(), db:isopen(),
//   db:errcode(), db:errmsg(), db:last_insert_rowid(), db:changes(), db:total_changes();
//   stmt:bind(n, value), stmt:bind_values(...), stmt:bind_names(table), stmt:bind_parameter_count(),
//   stmt:step(), stmt:reset(), stmt:finalize(), stmt:isopen(), stmt:columns(), stmt:get_name(n),
//   stmt:get_names(), stmt:get_value(n), stmt:get_values(), stmt:get_uvalues(),
//   stmt:get_named_values(), stmt:nrows/rows/urows().

#include "script/LKLuaExtensions.h"

#include <cmath>
#include <lauxlib.h>
#include <lua.h>
#include <sqlite3.h>

namespace lark {

namespace {

const char* const kDatabaseMeta = "sqlite3 database";
const char* const kStatementMeta = "sqlite3 statement";

struct Database {
    sqlite3* handle;
};

struct Statement {
    sqlite3_stmt* handle;
    sqlite3* database;
};

Database* checkDatabase(lua_State* L, int index)
{
    auto* db = static_cast<Database*>(luaL_checkudata(L, index, kDatabaseMeta));
    if (!db->handle)
        luaL_argerror(L, index, "attempt to use closed sqlite database");
    return db;
}

Statement* checkStatement(lua_State* L, int index)
{
    auto* statement = static_cast<Statement*>(luaL_checkudata(L, index, kStatementMeta));
    if (!statement->handle)
        luaL_argerror(L, index, "attempt to use closed sqlite statement");
    return statement;
}

// ---- Values ----

void pushColumn(lua_State* L, sqlite3_stmt* handle, int column)
{
    switch (sqlite3_column_type(handle, column)) {
    case SQLITE_INTEGER:
        lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(handle, column)));
        break;
    case SQLITE_FLOAT:
        lua_pushnumber(L, sqlite3_column_double(handle, column));
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(handle, column);
        int size = sqlite3_column_bytes(handle, column);
        lua_pushlstring(L, data ? static_cast<const char*>(data) : "", static_cast<size_t>(size));
        break;
    }
    default:
        lua_pushnil(L);
        break;
    }
}

int bindValue(lua_State* L, sqlite3_stmt* handle, int parameter, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return sqlite3_bind_null(handle, parameter);
    case LUA_TBOOLEAN:
        return sqlite3_bind_int(handle, parameter, lua_toboolean(L, index));
    case LUA_TNUMBER: {
        lua_Number number = lua_tonumber(L, index);
        if (std::floor(number) == number && number >= -9.2e18 && number <= 9.2e18)
            return sqlite3_bind_int64(handle, parameter, static_cast<sqlite3_int64>(number));
        return sqlite3_bind_double(handle, parameter, number);
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return sqlite3_bind_text64(handle, parameter, text, length, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default:
        return luaL_argerror(L, index, "incorrect type for a sqlite value");
    }
}

// ---- Statements ----

// Prepares sql on the database at index 1; pushes the statement, or nil, the code and the message.
int prepare(lua_State* L, Database* db, const char* sql)
{
    sqlite3_stmt* handle = nullptr;
    int code = sqlite3_prepare_v2(db->handle, sql, -1, &handle, nullptr);
    if (code != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, code);
        lua_pushstring(L, sqlite3_errmsg(db->handle));
        return 3;
    }
    auto* statement = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    statement->handle = handle;
    statement->database = db->handle;
    luaL_getmetatable(L, kStatementMeta);
    lua_setmetatable(L, -2);
    // The statement keeps its database alive.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    return 1;
}

int statementFinalize(lua_State* L)
{
    auto* statement = static_cast<Statement*>(luaL_checkudata(L, 1, kStatementMeta));
    int code = SQLITE_OK;
    if (statement->handle) {
        code = sqlite3_finalize(statement->handle);
        statement->handle = nullptr;
    }
    lua_pushinteger(L, code);
    return 1;
}

int statementIsOpen(lua_State* L)
{
    auto* statement = static_cast<Statement*>(luaL_checkudata(L, 1, kStatementMeta));
    lua_pushboolean(L, statement->handle != nullptr);
    return 1;
}

int statementStep(lua_State* L)
{
    lua_pushinteger(L, sqlite3_step(checkStatement(L, 1)->handle));
    return 1;
}

int statementReset(lua_State* L)
{
    lua_pushinteger(L, sqlite3_reset(checkStatement(L, 1)->handle));
    return 1;
}

int statementBind(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    int parameter = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_argcheck(L, parameter >= 1 && parameter <= sqlite3_bind_parameter_count(statement->handle), 2,
        "parameter index out of range");
    lua_pushinteger(L, bindValue(L, statement->handle, parameter, 3));
    return 1;
}

int statementBindValues(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    int count = lua_gettop(L) - 1;
    if (count != sqlite3_bind_parameter_count(statement->handle))
        return luaL_error(L, "incorrect number of parameters to bind (%d given, %d to bind)", count,
            sqlite3_bind_parameter_count(statement->handle));
    for (int i = 1; i <= count; ++i) {
        int code = bindValue(L, statement->handle, i, i + 1);
        if (code != SQLITE_OK) {
            lua_pushinteger(L, code);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

// Binds ":name", "$name" or "@name" from the table's field name, "?" from its array part.
int statementBindNames(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    int count = sqlite3_bind_parameter_count(statement->handle);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(statement->handle, i);
        if (name && (name[0] == ':' || name[0] == '$' || name[0] == '@'))
            lua_getfield(L, 2, name + 1);
        else
            lua_rawgeti(L, 2, i);
        int code = bindValue(L, statement->handle, i, -1);
        lua_pop(L, 1);
        if (code != SQLITE_OK) {
            lua_pushinteger(L, code);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int statementParameterCount(lua_State* L)
{
    lua_pushinteger(L, sqlite3_bind_parameter_count(checkStatement(L, 1)->handle));
    return 1;
}

int statementColumns(lua_State* L)
{
    lua_pushinteger(L, sqlite3_column_count(checkStatement(L, 1)->handle));
    return 1;
}

int checkColumn(lua_State* L, Statement* statement, int index)
{
    int column = static_cast<int>(luaL_checkinteger(L, index));
    luaL_argcheck(
        L, column >= 0 && column < sqlite3_column_count(statement->handle), index, "index out of range");
    return column;
}

int statementGetName(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    lua_pushstring(L, sqlite3_column_name(statement->handle, checkColumn(L, statement, 2)));
    return 1;
}

int statementGetValue(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    pushColumn(L, statement->handle, checkColumn(L, statement, 2));
    return 1;
}

void pushRowArray(lua_State* L, sqlite3_stmt* handle)
{
    int columns = sqlite3_column_count(handle);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        pushColumn(L, handle, i);
        lua_rawseti(L, -2, i + 1);
    }
}

void pushRowNamed(lua_State* L, sqlite3_stmt* handle)
{
    int columns = sqlite3_column_count(handle);
    lua_createtable(L, 0, columns);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(handle, i));
        pushColumn(L, handle, i);
        lua_rawset(L, -3);
    }
}

int pushRowValues(lua_State* L, sqlite3_stmt* handle)
{
    int columns = sqlite3_column_count(handle);
    luaL_checkstack(L, columns, "too many columns");
    for (int i = 0; i < columns; ++i)
        pushColumn(L, handle, i);
    return columns;
}

int statementGetNames(lua_State* L)
{
    Statement* statement = checkStatement(L, 1);
    int columns = sqlite3_column_count(statement->handle);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        lua_pushstring(L, sqlite3_column_name(statement->handle, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int statementGetValues(lua_State* L)
{
    pushRowArray(L, checkStatement(L, 1)->handle);
    return 1;
}

int statementGetNamedValues(lua_State* L)
{
    pushRowNamed(L, checkStatement(L, 1)->handle);
    return 1;
}

int statementGetUValues(lua_State* L)
{
    return pushRowValues(L, checkStatement(L, 1)->handle);
}

// ---- Row iterators ----

enum RowForm { kRowNamed, kRowArray, kRowValues };

// Upvalues: the statement, its form, and whether the iterator owns (and finalizes) it.
int rowIterator(lua_State* L)
{
    auto* statement = static_cast<Statement*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto form = static_cast<RowForm>(lua_tointeger(L, lua_upvalueindex(2)));
    bool owned = lua_toboolean(L, lua_upvalueindex(3)) != 0;
    if (!statement->handle)
        return 0;
    int code = sqlite3_step(statement->handle);
    if (code == SQLITE_ROW) {
        if (form == kRowNamed) {
            pushRowNamed(L, statement->handle);
            return 1;
        }
        if (form == kRowArray) {
            pushRowArray(L, statement->handle);
            return 1;
        }
        return pushRowValues(L, statement->handle);
    }
    // Take the message first: finalizing may free a connection that was closed meanwhile.
    if (code != SQLITE_DONE)
        lua_pushstring(L, sqlite3_errmsg(statement->database));
    if (owned) {
        sqlite3_finalize(statement->handle);
        statement->handle = nullptr;
    } else {
        sqlite3_reset(statement->handle);
    }
    if (code != SQLITE_DONE)
        return lua_error(L);
    return 0;
}

// Leaves the iterator for the statement at the stack top (replacing it).
void pushIterator(lua_State* L, RowForm form, bool owned)
{
    lua_pushinteger(L, form);
    lua_pushboolean(L, owned);
    lua_pushcclosure(L, rowIterator, 3);
}

template <RowForm Form> int statementRows(lua_State* L)
{
    checkStatement(L, 1);
    lua_settop(L, 1);
    pushIterator(L, Form, false);
    return 1;
}

template <RowForm Form> int databaseRows(lua_State* L)
{
    Database* db = checkDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    lua_settop(L, 2);
    if (prepare(L, db, sql) != 1)
        return luaL_error(L, "%s", sqlite3_errmsg(db->handle));
    pushIterator(L, Form, true);
    return 1;
}

// ---- Databases ----

int pushDatabase(lua_State* L, const char* file)
{
    sqlite3* handle = nullptr;
    int code = sqlite3_open(file, &handle);
    if (code != SQLITE_OK) {
        lua_pushnil(L);
        lua_pushinteger(L, code);
        lua_pushstring(L, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code));
        sqlite3_close(handle);
        return 3;
    }
    auto* db = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    db->handle = handle;
    luaL_getmetatable(L, kDatabaseMeta);
    lua_setmetatable(L, -2);
    return 1;
}

int open(lua_State* L)
{
    return pushDatabase(L, luaL_checkstring(L, 1));
}

int openMemory(lua_State* L)
{
    return pushDatabase(L, ":memory:");
}

int version(lua_State* L)
{
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int complete(lua_State* L)
{
    lua_pushboolean(L, sqlite3_complete(luaL_checkstring(L, 1)));
    return 1;
}

int databaseClose(lua_State* L)
{
    auto* db = static_cast<Database*>(luaL_checkudata(L, 1, kDatabaseMeta));
    int code = SQLITE_OK;
    if (db->handle) {
        // Statements still open keep the connection until they are finalized.
        code = sqlite3_close_v2(db->handle);
        db->handle = nullptr;
    }
    lua_pushinteger(L, code);
    return 1;
}

int databaseIsOpen(lua_State* L)
{
    auto* db = static_cast<Database*>(luaL_checkudata(L, 1, kDatabaseMeta));
    lua_pushboolean(L, db->handle != nullptr);
    return 1;
}

struct ExecContext {
    lua_State* L;
    int callback;
    int udata;
    int status;
};

// Runs the Lua callback in protected mode: an error must not unwind through SQLite.
int execRow(void* context, int columns, char** values, char** names)
{
    auto* exec = static_cast<ExecContext*>(context);
    lua_State* L = exec->L;
    if (!lua_checkstack(L, 4)) {
        exec->status = LUA_ERRMEM;
        lua_pushliteral(L, "stack overflow in exec callback");
        return 1;
    }
    lua_pushvalue(L, exec->callback);
    lua_pushvalue(L, exec->udata);
    lua_pushinteger(L, columns);
    lua_createtable(L, columns, 0);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        if (values[i])
            lua_pushstring(L, values[i]);
        else
            lua_pushnil(L);
        lua_rawseti(L, -3, i + 1);
        lua_pushstring(L, names[i]);
        lua_rawseti(L, -2, i + 1);
    }
    exec->status = lua_pcall(L, 4, 1, 0);
    if (exec->status != 0)
        return 1; // the message stays on the stack
    int abort = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    lua_pop(L, 1);
    return abort;
}

int databaseExec(lua_State* L)
{
    Database* db = checkDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    if (lua_isnoneornil(L, 3)) {
        lua_pushinteger(L, sqlite3_exec(db->handle, sql, nullptr, nullptr, nullptr));
        return 1;
    }
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 4);
    ExecContext context { L, 3, 4, 0 };
    int code = sqlite3_exec(db->handle, sql, execRow, &context, nullptr);
    if (context.status != 0)
        return lua_error(L);
    lua_pushinteger(L, code);
    return 1;
}

int databasePrepare(lua_State* L)
{
    Database* db = checkDatabase(L, 1);
    const char* sql = luaL_checkstring(L, 2);
    lua_settop(L, 2);
    return prepare(L, db, sql);
}

int databaseErrcode(lua_State* L)
{
    lua_pushinteger(L, sqlite3_errcode(checkDatabase(L, 1)->handle));
    return 1;
}

int databaseErrmsg(lua_State* L)
{
    lua_pushstring(L, sqlite3_errmsg(checkDatabase(L, 1)->handle));
    return 1;
}

int databaseLastInsertRowid(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(checkDatabase(L, 1)->handle)));
    return 1;
}

int databaseChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_changes(checkDatabase(L, 1)->handle));
    return 1;
}

int databaseTotalChanges(lua_State* L)
{
    lua_pushinteger(L, sqlite3_total_changes(checkDatabase(L, 1)->handle));
    return 1;
}

void makeClass(lua_State* L, const char* name, const luaL_Reg* methods, lua_CFunction collect)
{
    luaL_newmetatable(L, name);
    lua_newtable(L);
    luaL_register(L, nullptr, methods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

} // namespace

/* lbind
# SQLite databases, with the common calls of lsqlite3. Functions that fail give nil, the result code and
# the message; the result codes are the module's constants.
module lsqlite3
    open(string file) -> lsqlite3.database, number code, string message
    open_memory() -> lsqlite3.database, number code, string message
    version() -> string
    complete(string sql) -> boolean  # whether the text ends a whole statement
    const OK 0
    const ERROR 1
    const INTERNAL 2
    const PERM 3
    const ABORT 4
    const BUSY 5
    const LOCKED 6
    const NOMEM 7
    const READONLY 8
    const INTERRUPT 9
    const IOERR 10
    const CORRUPT 11
    const NOTFOUND 12
    const FULL 13
    const CANTOPEN 14
    const PROTOCOL 15
    const EMPTY 16
    const SCHEMA 17
    const TOOBIG 18
    const CONSTRAINT 19
    const MISMATCH 20
    const MISUSE 21
    const NOLFS 22
    const FORMAT 24
    const RANGE 25
    const NOTADB 26
    const ROW 100
    const DONE 101
    const INTEGER 1
    const FLOAT 2
    const TEXT 3
    const BLOB 4
    const NULL 5
# An open database, as lsqlite3.open gives it; not a global. Collecting it closes it.
class lsqlite3.database -
    close() -> number  # statements still open keep the connection until they are finalized
    isopen() -> boolean
    exec(string sql, function callback = nil, any udata = nil) -> number
        # callback(udata, columns, values, names) for each row; a non-zero number it returns stops
    prepare(string sql) -> lsqlite3.statement, number code, string message
    nrows(string sql) -> function  # an iterator over the rows, each a table by column name
    rows(string sql) -> function  # an iterator over the rows, each an array
    urows(string sql) -> function  # an iterator over the rows, each the values themselves
    errcode() -> number
    error_code() -> number
    errmsg() -> string
    error_message() -> string
    last_insert_rowid() -> number
    changes() -> number
    total_changes() -> number
# A prepared statement, as prepare gives it; it keeps its database alive. Columns count from 0,
# parameters from 1.
class lsqlite3.statement -
    bind(number parameter, any value) -> number  # nil, a boolean, a number or a string
    bind_values(any ...) -> number  # one value for each parameter
    bind_names(table values) -> number  # ":name", "$name" and "@name" by field, "?" by index
    bind_parameter_count() -> number
    step() -> number  # lsqlite3.ROW, lsqlite3.DONE or an error code
    reset() -> number
    finalize() -> number
    isopen() -> boolean
    columns() -> number
    get_name(number column) -> string
    get_names() -> table
    get_value(number column) -> any
    get_values() -> table
    get_uvalues() -> any ...
    get_named_values() -> table
    nrows() -> function  # iterators as the database's; they reset the statement when done
    rows() -> function
    urows() -> function
*/

int luaopen_lsqlite3(lua_State* L)
{
    static const luaL_Reg databaseMethods[] = {
        { "close", databaseClose },
        { "isopen", databaseIsOpen },
        { "exec", databaseExec },
        { "prepare", databasePrepare },
        { "nrows", databaseRows<kRowNamed> },
        { "rows", databaseRows<kRowArray> },
        { "urows", databaseRows<kRowValues> },
        { "errcode", databaseErrcode },
        { "error_code", databaseErrcode },
        { "errmsg", databaseErrmsg },
        { "error_message", databaseErrmsg },
        { "last_insert_rowid", databaseLastInsertRowid },
        { "changes", databaseChanges },
        { "total_changes", databaseTotalChanges },
        { nullptr, nullptr },
    };
    static const luaL_Reg statementMethods[] = {
        { "bind", statementBind },
        { "bind_values", statementBindValues },
        { "bind_names", statementBindNames },
        { "bind_parameter_count", statementParameterCount },
        { "step", statementStep },
        { "reset", statementReset },
        { "finalize", statementFinalize },
        { "isopen", statementIsOpen },
        { "columns", statementColumns },
        { "get_name", statementGetName },
        { "get_names", statementGetNames },
        { "get_value", statementGetValue },
        { "get_values", statementGetValues },
        { "get_uvalues", statementGetUValues },
        { "get_named_values", statementGetNamedValues },
        { "nrows", statementRows<kRowNamed> },
        { "rows", statementRows<kRowArray> },
        { "urows", statementRows<kRowValues> },
        { nullptr, nullptr },
    };
    static const luaL_Reg functions[] = {
        { "open", open },
        { "open_memory", openMemory },
        { "version", version },
        { "complete", complete },
        { nullptr, nullptr },
    };
    static const struct {
        const char* name;
        int value;
    } codes[] = { { "OK", SQLITE_OK }, { "ERROR", SQLITE_ERROR }, { "INTERNAL", SQLITE_INTERNAL },
        { "PERM", SQLITE_PERM }, { "ABORT", SQLITE_ABORT }, { "BUSY", SQLITE_BUSY },
        { "LOCKED", SQLITE_LOCKED }, { "NOMEM", SQLITE_NOMEM }, { "READONLY", SQLITE_READONLY },
        { "INTERRUPT", SQLITE_INTERRUPT }, { "IOERR", SQLITE_IOERR }, { "CORRUPT", SQLITE_CORRUPT },
        { "NOTFOUND", SQLITE_NOTFOUND }, { "FULL", SQLITE_FULL }, { "CANTOPEN", SQLITE_CANTOPEN },
        { "PROTOCOL", SQLITE_PROTOCOL }, { "EMPTY", SQLITE_EMPTY }, { "SCHEMA", SQLITE_SCHEMA },
        { "TOOBIG", SQLITE_TOOBIG }, { "CONSTRAINT", SQLITE_CONSTRAINT }, { "MISMATCH", SQLITE_MISMATCH },
        { "MISUSE", SQLITE_MISUSE }, { "NOLFS", SQLITE_NOLFS }, { "FORMAT", SQLITE_FORMAT },
        { "RANGE", SQLITE_RANGE }, { "NOTADB", SQLITE_NOTADB }, { "ROW", SQLITE_ROW },
        { "DONE", SQLITE_DONE }, { "INTEGER", SQLITE_INTEGER }, { "FLOAT", SQLITE_FLOAT },
        { "TEXT", SQLITE_TEXT }, { "BLOB", SQLITE_BLOB }, { "NULL", SQLITE_NULL } };

    makeClass(L, kDatabaseMeta, databaseMethods, databaseClose);
    makeClass(L, kStatementMeta, statementMethods, statementFinalize);
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    for (const auto& code : codes) {
        lua_pushinteger(L, code.value);
        lua_setfield(L, -2, code.name);
    }
    return 1;
}

} // namespace lark
