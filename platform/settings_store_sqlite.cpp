#include "platform/settings_store.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

// Schema: every key is a row with its full path (spelled as first created) and its parent, so a
// value read is one indexed lookup and a key listing needs no path parsing. The root key is the
// row with the empty path. Names compare with NOCASE, which folds ASCII letters only; the
// program's key and value names are ASCII.
//
//   keys(id INTEGER PRIMARY KEY, parent INTEGER, path TEXT UNIQUE NOCASE, name TEXT NOCASE)
//   vals(key_id INTEGER, name TEXT NOCASE, type INTEGER, data BLOB, PRIMARY KEY(key_id, name))

namespace zul {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kWalRetryMs = 10;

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

// "\a\\b\" and "a\b" name the same key.
std::string NormalizeKey(const std::string& key) {
  std::string out;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out.append(key, start, end - start);
    }
    start = end + 1;
  }
  return out;
}

std::string ParentOf(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

std::string LastName(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

// Binds the parameters of one prepared statement and resets it when it goes out of scope, so a
// statement is never left half-stepped holding a read lock.
class Use {
 public:
  explicit Use(sqlite3_stmt* statement) : s_(statement) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& Text(int index, const std::string& text) {
    sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Use& Blob(int index, const std::string& bytes) {
    sqlite3_bind_blob(s_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Use& Int(int index, int64_t value) {
    sqlite3_bind_int64(s_, index, value);
    return *this;
  }
  int Step() { return sqlite3_step(s_); }
  bool Done() { return Step() == SQLITE_DONE; }
  std::string ColumnBytes(int column) {
    const void* data = sqlite3_column_blob(s_, column);
    int size = sqlite3_column_bytes(s_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string();
  }
  int64_t ColumnInt(int column) { return sqlite3_column_int64(s_, column); }

 private:
  sqlite3_stmt* s_;
};

bool CreateFileIfMissing(const std::string& path, std::string& error) {
  if (access(path.c_str(), F_OK) == 0) return true;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EEXIST) {
    error = "cannot create the settings store " + path;
    return false;
  }
  if (fd >= 0) close(fd);
  return true;
}

}  // namespace

struct SettingsStore::Impl {
  std::string path;
  sqlite3* db = nullptr;
  std::array<sqlite3_stmt*, kSqlCount> statements{};

  ~Impl() {
    for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
    sqlite3_close(db);
  }

  sqlite3_stmt* operator[](Sql which) { return statements[which]; }

  bool Connect(std::string& error);
  bool Prepare(std::string& error);
  bool EnterWalMode();
  bool Exec(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  std::string Failure(const std::string& what) const {
    return "settings store " + path + " " + what + ": " + sqlite3_errmsg(db);
  }

  // Runs body inside BEGIN IMMEDIATE ... COMMIT; rolls back when the body or the commit fails.
  template <typename Body>
  bool Write(Body&& body) {
    if (!Use(statements[kBegin]).Done()) return false;
    if (body() && Use(statements[kCommit]).Done()) return true;
    Use(statements[kRollback]).Done();
    return false;
  }

  bool KeyExists(const std::string& key) {
    return Use(statements[kKeyExists]).Text(1, key).Step() == SQLITE_ROW;
  }
};

bool SettingsStore::Impl::Connect(std::string& error) {
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = Failure("cannot be opened");
    return false;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A read first: on a file that is not a database this fails before anything is written.
  int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc == SQLITE_NOTADB) {
    error = "settings store " + path + " is not a database";
    return false;
  }
  if (rc != SQLITE_OK) {
    error = Failure("cannot be read");
    return false;
  }
  if (sqlite3_db_readonly(db, "main") != 0) {
    error = "settings store " + path + " is not writable";
    return false;
  }
  if (!EnterWalMode() || !Exec("BEGIN IMMEDIATE") || !Exec(kSchema) || !Exec("COMMIT")) {
    error = Failure("cannot be prepared");
    return false;
  }
  return true;
}

// The switch to WAL needs the file to itself and, to rule out a deadlock, SQLite answers "busy"
// at once instead of waiting while another process holds it (two processes opening a new store
// at the same moment); so it is retried here within the busy time-out.
bool SettingsStore::Impl::EnterWalMode() {
  for (int waited = 0; waited < kBusyTimeoutMs; waited += kWalRetryMs) {
    std::string mode;
    int rc = sqlite3_exec(
        db, "PRAGMA journal_mode=WAL",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &mode, nullptr);
    if (rc == SQLITE_OK && mode == "wal") return true;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) return false;
    usleep(kWalRetryMs * 1000);
  }
  return false;
}

bool SettingsStore::Impl::Prepare(std::string& error) {
  for (int i = 0; i < kSqlCount; ++i) {
    if (sqlite3_prepare_v3(db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &statements[i],
                           nullptr) != SQLITE_OK) {
      error = Failure("cannot be queried");
      return false;
    }
  }
  return true;
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path, std::string& error) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (!dir.empty() && !MakeDirectories(dir, 0700)) {
    error = "cannot create the folder " + dir + " of the settings store";
    return nullptr;
  }
  if (!CreateFileIfMissing(path, error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  if (!impl->Connect(error) || !impl->Prepare(error)) return nullptr;
  return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SettingsStore::~SettingsStore() = default;

const std::string& SettingsStore::Path() const {
  return impl_->path;
}

bool SettingsStore::KeyExists(const std::string& key) {
  return impl_->KeyExists(NormalizeKey(key));
}

bool SettingsStore::CreateKey(const std::string& key) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    for (size_t end = 0; end != std::string::npos && !path.empty();) {
      end = path.find('\\', end + 1);
      std::string part = path.substr(0, end);
      if (!Use((*impl_)[kInsertKey])
               .Text(1, ParentOf(part))
               .Text(2, part)
               .Text(3, LastName(part))
               .Done())
        return false;
    }
    return impl_->KeyExists(path);
  });
}

bool SettingsStore::DeleteKeyTree(const std::string& key) {
  const std::string path = NormalizeKey(key);
  if (path.empty()) return false;
  return impl_->Write([&] {
    if (!impl_->KeyExists(path)) return false;
    return Use((*impl_)[kDeleteTreeValues]).Text(1, path).Done() &&
           Use((*impl_)[kDeleteTreeKeys]).Text(1, path).Done();
  });
}

std::vector<std::string> SettingsStore::SubKeyNames(const std::string& key) {
  std::vector<std::string> names;
  Use use((*impl_)[kSubKeys]);
  use.Text(1, NormalizeKey(key));
  while (use.Step() == SQLITE_ROW) names.push_back(use.ColumnBytes(0));
  return names;
}

std::vector<std::string> SettingsStore::ValueNames(const std::string& key) {
  std::vector<std::string> names;
  Use use((*impl_)[kValueNames]);
  use.Text(1, NormalizeKey(key));
  while (use.Step() == SQLITE_ROW) names.push_back(use.ColumnBytes(0));
  return names;
}

std::optional<RegValue> SettingsStore::ReadValue(const std::string& key, const std::string& name) {
  Use use((*impl_)[kRead]);
  use.Text(1, NormalizeKey(key)).Text(2, name);
  if (use.Step() != SQLITE_ROW) return std::nullopt;
  return RegValue{static_cast<RegType>(use.ColumnInt(0)), use.ColumnBytes(1)};
}

bool SettingsStore::WriteValue(const std::string& key, const std::string& name,
                               const RegValue& value) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    Use use((*impl_)[kWrite]);
    use.Text(1, path).Text(2, name).Int(3, static_cast<int64_t>(value.Type)).Blob(4, value.Data);
    return use.Done() && sqlite3_changes(impl_->db) == 1;
  });
}

bool SettingsStore::DeleteValue(const std::string& key, const std::string& name) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    return Use((*impl_)[kDelete]).Text(1, path).Text(2, name).Done() &&
           sqlite3_changes(impl_->db) == 1;
  });
}

bool SettingsStore::RenameValue(const std::string& key, const std::string& from,
                                const std::string& to) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    std::optional<RegValue> value = ReadValue(path, from);
    if (!value || value->Data.empty() || ReadValue(path, to)) return false;
    bool written;
    {
      Use use((*impl_)[kWrite]);
      use.Text(1, path).Text(2, to).Int(3, static_cast<int64_t>(value->Type)).Blob(4, value->Data);
      written = use.Done();
    }
    return written && Use((*impl_)[kDelete]).Text(1, path).Text(2, from).Done();
  });
}

}  // namespace zul
