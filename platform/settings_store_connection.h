#pragma once

#include <sqlite3.h>

#include <array>
#include <memory>
#include <string>

// The SQLite side of the settings store (settings_store_sqlite.cpp): opening the database file
// as its place allows, the schema, the prepared statements and the cause of a failure in words.

namespace zul::settings_sqlite {

enum Sql {
  kBegin,
  kCommit,
  kRollback,
  kKeyExists,
  kInsertKey,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kSubKeys,
  kValueNames,
  kRead,
  kWrite,
  kDelete,
  kSqlCount
};

// One open database with its prepared statements. A read-only connection was opened so because
// the file could not be written at that moment; cause says why, in words.
struct TConnection {
  sqlite3* db = nullptr;
  std::array<sqlite3_stmt*, kSqlCount> statements{};
  bool readOnly = false;
  std::string cause;

  TConnection() = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  ~TConnection();
};

// Opens the database file read-write when its place can be written, and writes the schema only
// when it is missing or old; opens it read-only when the file, its folder or its file system
// cannot take a write now (read-only, no space left), so that reads still work. A file that
// is not a database or cannot be read gives nullptr and a one-line error naming the file.
std::unique_ptr<TConnection> Connect(const std::string& path, std::string& error);

// A read-write connection, or nullptr when the place still cannot be written.
std::unique_ptr<TConnection> ConnectReadWrite(const std::string& path);

// "settings store PATH WHAT: CAUSE", the cause taken from the connection's last failure.
std::string FailureText(const std::string& path, sqlite3* db, const std::string& what);

// The words for a write refused with errno cause: "read-only" and "no space left" where that
// is the reason.
std::string CauseOfErrno(int cause);

}  // namespace zul::settings_sqlite
