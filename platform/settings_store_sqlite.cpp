/*
 * Carries out the key and value operations of SettingsStore by running the prepared statements
 * held in a TConnection. Open makes the folder and the file when they are missing, then lets
 * Connect choose a read-write or read-only connection. Methods that take a key first reduce it
 * with NormalizeKey; reads then call Refresh and step one statement, while changes go through
 * Impl::Write, which commits only when its body returns true. The statements are shared by the
 * whole object, so a call borrows one through Use, which must end before the same statement is
 * used again.
 */
#include "platform/settings_store.h"

#include "platform/paths.h"
#include "platform/settings_store_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zul {
namespace {

using namespace settings_sqlite;

// "\a\\b\" and "a\b" name the same key.
std::string NormalizeKey(const std::string& key) {
  std::string out;
  size_t start = 0;
  // Empty parts are skipped: "\a\\b\" yields "a" from 1 to 2 and "b" from 4 to 5, giving "a\b".
  // The root, written "" or "\", becomes the empty path.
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

// A top-level key such as "a" gives the empty text, which is the path of the root row, so
// kInsertKey finds a parent for it too.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries, such as the result
    // of NormalizeKey, that are gone before Step runs.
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
    // SQLite returns a null pointer for a blob of length zero, so an empty value arrives here as
    // null.
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string();
  }
  int64_t ColumnInt(int column) { return sqlite3_column_int64(s_, column); }

 private:
  sqlite3_stmt* s_;
};

bool CreateFileIfMissing(const std::string& path, std::string& error) {
  if (access(path.c_str(), F_OK) == 0) return true;
  // O_EXCL with EEXIST accepted below lets two processes create the store at once: the loser
  // simply uses the winner's file. Mode 0600 keeps it to its owner.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EEXIST) {
    error = "cannot create the settings store " + path + ": " + CauseOfErrno(errno);
    return false;
  }
  if (fd >= 0) close(fd);
  return true;
}

}  // namespace

struct SettingsStore::Impl {
  std::string path;
  std::unique_ptr<TConnection> connection;
  // A later success does not clear this, so it describes the latest call only when that call was a
  // write that returned false.
  std::string last_error;

  // Looked up through the connection at each use, because Refresh may replace the connection and
  // finalize the old statements. Do not keep the pointer across a Refresh.
  sqlite3_stmt* operator[](Sql which) { return connection->statements[which]; }
  sqlite3* Db() { return connection->db; }

  // A connection opened read-only is replaced by a read-write one as soon as the place takes
  // writes again (space freed, remounted), so that the store is not stuck for the life of the
  // process. Called before each operation: a read-only connection never holds a transaction,
  // so no statement is ever cut off by the swap.
  void Refresh() {
    if (!connection->readOnly) return;
    // When the attempt fails, the read-only connection stays in place and reads go on through it.
    if (std::unique_ptr<TConnection> writable = ConnectReadWrite(path))
      connection = std::move(writable);
  }

  // Runs body inside BEGIN IMMEDIATE ... COMMIT; rolls back when the body or the commit fails.
  template <typename Body>
  bool Write(Body&& body) {
    Refresh();
    if (connection->readOnly) {
      last_error = "settings store " + path + " cannot be written: " + connection->cause;
      return false;
    }
    // BEGIN IMMEDIATE takes the write lock before the body runs, so what the body reads cannot be
    // changed by another process before the commit.
    if (!Use((*this)[kBegin]).Done()) return Failed();
    if (body() && Use((*this)[kCommit]).Done()) return true;
    // The cause is read before ROLLBACK, whose own result would replace it in the connection.
    Failed();
    Use((*this)[kRollback]).Done();
    return false;
  }

  // Keeps the cause of the failed step; a body that ends without an SQLite error (a missing
  // key, nothing to delete) changed nothing.
  bool Failed() {
    const int rc = sqlite3_errcode(Db());
    last_error = rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE
                     ? "settings store " + path + " was not changed"
                     : FailureText(path, Db(), "cannot be written");
    return false;
  }

  bool KeyExists(const std::string& key) {
    return Use((*this)[kKeyExists]).Text(1, key).Step() == SQLITE_ROW;
  }
};

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path, std::string& error) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (!dir.empty() && !MakeDirectories(dir, 0700)) {
    error = "cannot create the folder " + dir + " of the settings store: " + CauseOfErrno(errno);
    return nullptr;
  }
  if (!CreateFileIfMissing(path, error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->connection = Connect(path, error);
  if (!impl->connection) return nullptr;
  return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SettingsStore::~SettingsStore() = default;

const std::string& SettingsStore::Path() const {
  return impl_->path;
}

const std::string& SettingsStore::LastError() const {
  return impl_->last_error;
}

bool SettingsStore::KeyExists(const std::string& key) {
  impl_->Refresh();
  return impl_->KeyExists(NormalizeKey(key));
}

bool SettingsStore::CreateKey(const std::string& key) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    // Parents go in first, since kInsertKey looks up the parent's id by path: "a\b\c" inserts "a",
    // "a\b", then the whole path when find returns npos. Keys already there are ignored and keep
    // their spelling. The root skips the loop.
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
  // The root row must stay: without it, new top-level keys would get no parent id and SubKeyNames
  // could not list them.
  if (path.empty()) return false;
  return impl_->Write([&] {
    // A DELETE that matches nothing still ends in SQLITE_DONE, so a missing key has to be detected
    // here.
    if (!impl_->KeyExists(path)) return false;
    // Values go first, because their statement finds them through the key rows that the second one
    // deletes.
    return Use((*impl_)[kDeleteTreeValues]).Text(1, path).Done() &&
           Use((*impl_)[kDeleteTreeKeys]).Text(1, path).Done();
  });
}

std::vector<std::string> SettingsStore::SubKeyNames(const std::string& key) {
  impl_->Refresh();
  std::vector<std::string> names;
  // Fetched after Refresh, as a swap would finalize the statement.
  Use use((*impl_)[kSubKeys]);
  use.Text(1, NormalizeKey(key));
  while (use.Step() == SQLITE_ROW) names.push_back(use.ColumnBytes(0));
  return names;
}

std::vector<std::string> SettingsStore::ValueNames(const std::string& key) {
  impl_->Refresh();
  std::vector<std::string> names;
  // The names come in rowid order. Overwriting a value updates its row in place and keeps its
  // position, while RenameValue inserts a new row.
  Use use((*impl_)[kValueNames]);
  use.Text(1, NormalizeKey(key));
  while (use.Step() == SQLITE_ROW) names.push_back(use.ColumnBytes(0));
  return names;
}

std::optional<RegValue> SettingsStore::ReadValue(const std::string& key, const std::string& name) {
  impl_->Refresh();
  Use use((*impl_)[kRead]);
  use.Text(1, NormalizeKey(key)).Text(2, name);
  // A missing key and a missing value look the same to the caller.
  if (use.Step() != SQLITE_ROW) return std::nullopt;
  return RegValue{static_cast<RegType>(use.ColumnInt(0)), use.ColumnBytes(1)};
}

bool SettingsStore::WriteValue(const std::string& key, const std::string& name,
                               const RegValue& value) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    Use use((*impl_)[kWrite]);
    use.Text(1, path).Text(2, name).Int(3, static_cast<int64_t>(value.Type)).Blob(4, value.Data);
    // For a missing key the INSERT ... SELECT adds no row yet still ends in SQLITE_DONE; the
    // change count turns that into a failure. Insert and overwrite both count as 1.
    return use.Done() && sqlite3_changes(impl_->Db()) == 1;
  });
}

bool SettingsStore::DeleteValue(const std::string& key, const std::string& name) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    // Zero changes means there was no such key or value, and the call reports false.
    return Use((*impl_)[kDelete]).Text(1, path).Text(2, name).Done() &&
           sqlite3_changes(impl_->Db()) == 1;
  });
}

bool SettingsStore::RenameValue(const std::string& key, const std::string& from,
                                const std::string& to) {
  const std::string path = NormalizeKey(key);
  return impl_->Write([&] {
    // Refresh inside ReadValue returns at once here, since Write has already made sure that the
    // connection is read-write; a swap would lose the open transaction.
    std::optional<RegValue> value = ReadValue(path, from);
    // Names compare without regard to ASCII case, so renaming "Foo" to "foo" finds the target
    // present and returns false.
    if (!value || value->Data.empty() || ReadValue(path, to)) return false;
    bool written;
    {
      Use use((*impl_)[kWrite]);
      use.Text(1, path).Text(2, to).Int(3, static_cast<int64_t>(value->Type)).Blob(4, value->Data);
      written = use.Done();
    }
    // No change count is needed: the read above proved, within this transaction, that the key and
    // the old name exist.
    return written && Use((*impl_)[kDelete]).Text(1, path).Text(2, from).Done();
  });
}

}  // namespace zul
