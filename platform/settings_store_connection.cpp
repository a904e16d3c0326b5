#include "platform/settings_store_connection.h"

#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Schema: every key is a row with its full path (spelled as first created) and its parent, so a
// value read is one indexed lookup and a key listing needs no path parsing. The root key is the
// row with the empty path. Names compare with NOCASE, which folds ASCII letters only; the
// program's key and value names are ASCII.
//
//   keys(id INTEGER PRIMARY KEY, parent INTEGER, path TEXT UNIQUE NOCASE, name TEXT NOCASE)
//   vals(key_id INTEGER, name TEXT NOCASE, type INTEGER, data BLOB, PRIMARY KEY(key_id, name))

namespace zul::settings_sqlite {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kWalRetryMs = 10;
// The user_version that the schema below sets last, in its own transaction.
constexpr int kSchemaVersion = 1;

constexpr const char* kReadOnly = "read-only";
constexpr const char* kNoSpace = "no space left on the device";

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER REFERENCES keys(id),"
    " path TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE);"
    "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent);"
    "CREATE TABLE IF NOT EXISTS vals("
    " key_id INTEGER NOT NULL REFERENCES keys(id),"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key_id, name));"
    "INSERT OR IGNORE INTO keys(id, parent, path, name) VALUES(1, NULL, '', '');"
    "PRAGMA user_version = 1;";

const std::array<const char*, kSqlCount> kStatements = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT 1 FROM keys WHERE path = ?1",
    "INSERT OR IGNORE INTO keys(parent, path, name)"
    " VALUES((SELECT id FROM keys WHERE path = ?1), ?2, ?3)",
    "DELETE FROM vals WHERE key_id IN (SELECT id FROM keys WHERE path = ?1"
    " OR substr(path, 1, length(?1) + 1) = ?1 || '\\' COLLATE NOCASE)",
    "DELETE FROM keys WHERE path = ?1"
    " OR substr(path, 1, length(?1) + 1) = ?1 || '\\' COLLATE NOCASE",
    "SELECT c.name FROM keys c JOIN keys p ON c.parent = p.id WHERE p.path = ?1"
    " ORDER BY c.name",
    "SELECT v.name FROM vals v JOIN keys k ON v.key_id = k.id WHERE k.path = ?1"
    " ORDER BY v.rowid",
    "SELECT v.type, v.data FROM vals v JOIN keys k ON v.key_id = k.id"
    " WHERE k.path = ?1 AND v.name = ?2",
    "INSERT INTO vals(key_id, name, type, data) SELECT id, ?2, ?3, ?4 FROM keys WHERE path = ?1"
    " ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key_id = (SELECT id FROM keys WHERE path = ?1) AND name = ?2",
};

bool IsNoSpace(int cause) {
  return cause == ENOSPC || cause == EDQUOT;
}

bool IsReadOnly(int cause) {
  return cause == EROFS || cause == EACCES || cause == EPERM;
}

// The file, its folder or its file system refused a write that SQLite needed: the database
// itself, its write-ahead log or its shared-memory index.
bool CannotWriteNow(sqlite3* db, int rc) {
  const int primary = rc & 0xFF;
  if (primary == SQLITE_READONLY || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)
    return true;
  const int cause = sqlite3_system_errno(db);
  return primary == SQLITE_IOERR && (IsNoSpace(cause) || IsReadOnly(cause));
}

std::string CauseOf(sqlite3* db) {
  const int primary = sqlite3_extended_errcode(db) & 0xFF;
  const int cause = sqlite3_system_errno(db);
  const bool fromSystem = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
  if (primary == SQLITE_FULL || (fromSystem && IsNoSpace(cause))) return kNoSpace;
  if (primary == SQLITE_READONLY || (fromSystem && IsReadOnly(cause))) return kReadOnly;
  return sqlite3_errmsg(db);
}

// Whether the file and its folder (where the write-ahead log goes) take writes; the cause in
// words when they do not.
bool PlaceWritable(const std::string& path, std::string& cause) {
  if (access(path.c_str(), W_OK) == 0 && access(FolderOf(path).c_str(), W_OK) == 0) return true;
  cause = CauseOfErrno(errno);
  return false;
}

// An immutable connection does no locking and never looks at a write-ahead log; it is used only
// when there is no log content to miss.
bool WriteAheadLogEmpty(const std::string& path) {
  struct stat info {};
  return stat((path + "-wal").c_str(), &info) != 0 || info.st_size == 0;
}

// The file as an SQLite URI: "?", "#" and "%" are escaped, an absolute path gets an empty
// authority.
std::string ImmutableUri(const std::string& path) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (char c : path) {
    if (c == '?' || c == '#' || c == '%') {
      static const char digits[] = "0123456789ABCDEF";
      uri += '%';
      uri += digits[static_cast<unsigned char>(c) >> 4];
      uri += digits[c & 0xF];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The text of the first column of the first row of a one-statement query; the SQLite result.
int QueryText(sqlite3* db, const char* sql, std::string& text) {
  if (!db) return SQLITE_NOMEM;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const unsigned char* value = sqlite3_column_text(statement, 0);
    text = value ? reinterpret_cast<const char*>(value) : "";
    rc = SQLITE_OK;
  }
  const int finalized = sqlite3_finalize(statement);
  return rc == SQLITE_OK ? finalized : rc;
}

// The switch to WAL needs the file to itself and, to rule out a deadlock, SQLite answers "busy"
// at once instead of waiting while another process holds it (two processes opening a new store
// at the same moment); so it is retried here within the busy time-out.
bool EnterWalMode(sqlite3* db) {
  for (int waited = 0; waited < kBusyTimeoutMs; waited += kWalRetryMs) {
    std::string mode;
    const int rc = QueryText(db, "PRAGMA journal_mode=WAL", mode);
    if (rc == SQLITE_OK && mode == "wal") return true;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) return false;
    usleep(kWalRetryMs * 1000);
  }
  return false;
}

bool SchemaCurrent(sqlite3* db) {
  std::string version;
  std::string mode;
  return QueryText(db, "PRAGMA user_version", version) == SQLITE_OK &&
         version == std::to_string(kSchemaVersion) &&
         QueryText(db, "PRAGMA journal_mode", mode) == SQLITE_OK && mode == "wal";
}

bool WriteSchema(sqlite3* db) {
  return EnterWalMode(db) && Exec(db, "BEGIN IMMEDIATE") && Exec(db, kSchema) && Exec(db, "COMMIT");
}

bool PrepareStatements(TConnection& connection) {
  for (int i = 0; i < kSqlCount; ++i) {
    if (sqlite3_prepare_v3(connection.db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT,
                           &connection.statements[i], nullptr) != SQLITE_OK)
      return false;
  }
  return true;
}

std::unique_ptr<TConnection> OpenFile(const std::string& name, int flags) {
  auto connection = std::make_unique<TConnection>();
  sqlite3_open_v2(name.c_str(), &connection->db, flags, nullptr);
  if (connection->db) sqlite3_busy_timeout(connection->db, kBusyTimeoutMs);
  return connection;
}

// How an attempt to open the file ended.
enum class TOpened { Yes, CannotWriteNow, Failed };

// The schema version is read first: on a file that is not a database this fails before
// anything is written.
TOpened OpenReadWrite(const std::string& path, std::unique_ptr<TConnection>& out,
                      std::string& error) {
  out = OpenFile(path, SQLITE_OPEN_READWRITE);
  sqlite3* db = out->db;
  std::string version;
  const int rc = db ? QueryText(db, "PRAGMA user_version", version) : SQLITE_CANTOPEN;
  if (rc == SQLITE_NOTADB) {
    error = "settings store " + path + " is not a database";
    return TOpened::Failed;
  }
  if (db && CannotWriteNow(db, rc)) {
    error = CauseOf(db);
    return TOpened::CannotWriteNow;
  }
  if (rc != SQLITE_OK) {
    error = FailureText(path, db, "cannot be read");
    return TOpened::Failed;
  }
  if (!SchemaCurrent(db) && !WriteSchema(db)) {
    if (CannotWriteNow(db, sqlite3_extended_errcode(db))) {
      error = CauseOf(db);
      return TOpened::CannotWriteNow;
    }
    error = FailureText(path, db, "cannot be prepared");
    return TOpened::Failed;
  }
  if (!PrepareStatements(*out)) {
    error = FailureText(path, db, "cannot be queried");
    return TOpened::Failed;
  }
  return TOpened::Yes;
}

// Read-only, with locking and the write-ahead log as usual; where even that needs a write (the
// log's shared-memory index cannot be made), immutable.
std::unique_ptr<TConnection> OpenReadOnly(const std::string& path, const std::string& cause,
                                          std::string& error) {
  auto connection = OpenFile(path, SQLITE_OPEN_READONLY);
  std::string version;
  int rc = QueryText(connection->db, "PRAGMA user_version", version);
  if (rc != SQLITE_OK && rc != SQLITE_NOTADB && WriteAheadLogEmpty(path)) {
    connection = OpenFile(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    rc = QueryText(connection->db, "PRAGMA user_version", version);
  }
  if (rc == SQLITE_NOTADB) {
    error = "settings store " + path + " is not a database";
    return nullptr;
  }
  if (rc != SQLITE_OK) {
    error = FailureText(path, connection->db, "cannot be read");
    return nullptr;
  }
  if (version != std::to_string(kSchemaVersion)) {
    error = "settings store " + path + " cannot be prepared: " + cause;
    return nullptr;
  }
  if (!PrepareStatements(*connection)) {
    error = FailureText(path, connection->db, "cannot be queried");
    return nullptr;
  }
  connection->readOnly = true;
  connection->cause = cause;
  return connection;
}

}  // namespace

TConnection::~TConnection() {
  for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
  sqlite3_close(db);
}

std::unique_ptr<TConnection> Connect(const std::string& path, std::string& error) {
  std::string cause;
  if (PlaceWritable(path, cause)) {
    std::unique_ptr<TConnection> connection;
    const TOpened opened = OpenReadWrite(path, connection, error);
    if (opened == TOpened::Yes) return connection;
    if (opened == TOpened::Failed) return nullptr;
    cause = error;
    error.clear();
  }
  return OpenReadOnly(path, cause, error);
}

std::unique_ptr<TConnection> ConnectReadWrite(const std::string& path) {
  std::string cause;
  if (!PlaceWritable(path, cause)) return nullptr;
  std::unique_ptr<TConnection> connection;
  std::string error;
  return OpenReadWrite(path, connection, error) == TOpened::Yes ? std::move(connection) : nullptr;
}

std::string FailureText(const std::string& path, sqlite3* db, const std::string& what) {
  return "settings store " + path + " " + what + ": " + (db ? CauseOf(db) : "out of memory");
}

std::string CauseOfErrno(int cause) {
  if (IsNoSpace(cause)) return kNoSpace;
  if (IsReadOnly(cause)) return kReadOnly;
  return std::strerror(cause);
}

}  // namespace zul::settings_sqlite
