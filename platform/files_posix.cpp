/*
 * Does the program's file work on POSIX descriptors. Both whole-file writers go through
 * WriteTemporary, which puts the complete data on disk under a name of its own; ReplaceFile then
 * renames that file over the target, while CreateNewFile links it to the new name. The writer's
 * pid inside the temporary name later lets RemoveStaleTemporaries tell a leftover from a write
 * under way.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <utility>

namespace zul {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of no bytes sets no errno and could repeat forever, so it ends as EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Up to size bytes from offset into data; fewer only at the end of the file.
bool ReadAt(int fd, off_t offset, size_t size, std::string& data) {
  // Sized for the full request, then cut to what came: asked for 100 bytes with 30 left, the first
  // pread gives 30, the next 0, and data ends with 30.
  data.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data.data() + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      data.clear();
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  return true;
}

void RemoveKeepingErrno(const std::string& path) {
  const int cause = errno;
  unlink(path.c_str());
  errno = cause;
}

constexpr const char* kTemporaryMark = ".tmp-";

// A name beside path that no other writer of this or another process picks: path, the mark,
// the writer's pid, "-" and a counter.
std::string TemporaryNameFor(const std::string& path) {
  // The pid separates processes and the atomic counter separates calls and threads, as in
  // "log.tmp-412-0".
  static std::atomic<unsigned> counter{0};
  return path + kTemporaryMark + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// The pid in a temporary name's tail ("<pid>-<counter>"); 0 when the tail is not of that form.
pid_t WriterOf(std::string_view tail) {
  pid_t pid = 0;
  const char* last = tail.data() + tail.size();
  // Parsing stops at the first non-digit: "412-0" gives 412, while "412" alone gives 0. A leading
  // minus is accepted, so the result can be negative.
  const auto [end, error] = std::from_chars(tail.data(), last, pid);
  return error == std::errc() && end != last && *end == '-' ? pid : 0;
}

bool ProcessEnded(pid_t pid) {
  // Signal 0 delivers nothing and just tests the pid. A refusal for lack of permission means the
  // process exists, so ESRCH alone counts as ended.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// A new file beside path holding the whole data, flushed to disk; its name, or empty.
std::string WriteTemporary(const std::string& path, std::string_view data, unsigned mode) {
  const std::string temporary = TemporaryNameFor(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
  if (fd < 0) return std::string();
  // The flush must come before the caller renames or links the file, or a crash could leave the
  // final name on incomplete data.
  bool written = WriteAll(fd, data) && fsync(fd) == 0;
  const int cause = errno;
  // close stands first in the condition so that the descriptor is released even after a failed
  // write.
  written = close(fd) == 0 && written;
  if (written) return temporary;
  errno = cause;
  RemoveKeepingErrno(temporary);
  return std::string();
}

// The whole content of an open file that must be a regular one of at most maxSize bytes.
bool ReadRegularFile(int fd, std::string& data, size_t maxSize, struct stat& info) {
  if (fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // A file of exactly maxSize bytes is accepted. The size is taken once, so bytes appended after
  // this check are not read.
  if (static_cast<uint64_t>(info.st_size) > maxSize) {
    errno = EFBIG;
    return false;
  }
  return ReadAt(fd, 0, static_cast<size_t>(info.st_size), data);
}

}  // namespace

// --- appending

TAppendFile::~TAppendFile() {
  Close();
}

TAppendFile::TAppendFile(TAppendFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TAppendFile& TAppendFile::operator=(TAppendFile&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TAppendFile TAppendFile::Open(const std::string& path, unsigned mode) {
  // A failed open yields -1, which IsOpen reports as false. Reading is allowed as well because
  // ReadAt shares the descriptor, and O_APPEND sends a write after Truncate to the new end.
  return TAppendFile(
      open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode)));
}

void TAppendFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TAppendFile::Append(std::string_view data) const {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return WriteAll(fd_, data);
}

int64_t TAppendFile::Size() const {
  struct stat info {};
  return fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool TAppendFile::ReadAt(int64_t offset, size_t size, std::string& data) const {
  // The qualifier is needed: a plain ReadAt would find this member instead of the helper above.
  return zul::ReadAt(fd_, static_cast<off_t>(offset), size, data);
}

bool TAppendFile::Truncate() const {
  while (ftruncate(fd_, 0) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/log" gives "/", and "/var/log" gives "/var".
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteStandardError(std::string_view data) {
  return WriteAll(STDERR_FILENO, data);
}

// --- whole files

bool ReplaceFile(const std::string& path, std::string_view data, unsigned mode) {
  const std::string temporary = WriteTemporary(path, data, mode);
  if (temporary.empty()) return false;
  // The temporary lies in the same folder because rename cannot cross file systems. A symbolic
  // link at path is itself replaced, not its target.
  if (rename(temporary.c_str(), path.c_str()) == 0) return true;
  RemoveKeepingErrno(temporary);
  return false;
}

bool CreateNewFile(const std::string& path, std::string_view data, unsigned mode) {
  const std::string temporary = WriteTemporary(path, data, mode);
  if (temporary.empty()) return false;
  // link(2), unlike rename(2), refuses a name that exists.
  const bool linked = link(temporary.c_str(), path.c_str()) == 0;
  // After a successful link the file has two names, so the temporary one goes in either case; the
  // errno of a failed link survives.
  RemoveKeepingErrno(temporary);
  return linked;
}

void RemoveStaleTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix =
      path.substr(slash == std::string::npos ? 0 : slash + 1) + kTemporaryMark;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const pid_t writer = WriterOf(name.substr(prefix.size()));
    // The pid must be positive, since kill takes zero and negative values as process groups.
    if (writer > 0 && ProcessEnded(writer)) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

bool ReadFile(const std::string& path, std::string& data, size_t maxSize, unsigned* mode) {
  data.clear();
  // Non-blocking, so that a FIFO planted under the name cannot hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool ok = ReadRegularFile(fd, data, maxSize, info);
  // close may change errno, so the cause of a failed read is saved across it.
  const int cause = errno;
  close(fd);
  errno = cause;
  if (ok && mode) *mode = info.st_mode & 07777;
  return ok;
}

bool FileExists(const std::string& path) {
  // A symbolic link whose target is missing counts as no file.
  return access(path.c_str(), F_OK) == 0;
}

bool RemoveFile(const std::string& path) {
  // Removes a symbolic link itself, not its target; a missing name gives false with ENOENT.
  return unlink(path.c_str()) == 0;
}

}  // namespace zul
