#include "replay/KeptRuns.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "replay/RunFile.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

// Reads a descriptor it owns, a block at a time.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) {}
  ~FdBuf() override { ::close(fd_); }
  FdBuf(const FdBuf&) = delete;
  FdBuf& operator=(const FdBuf&) = delete;

 protected:
  int_type underflow() override {
    ssize_t n;
    do {
      n = ::read(fd_, block_, sizeof block_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(block_, block_, block_ + n);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  int fd_;
  char block_[1 << 16];
};

}  // namespace

RunFileIn::RunFileIn(const fs::path& file) {
  // Opened without waiting, so that a pipe does not hold the open up; then only a plain file is read.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw RunFileError("cannot be read (" + std::string(std::strerror(errno)) + ")");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RunFileError("is not a plain file");
  }
  if (static_cast<std::uintmax_t>(st.st_size) > RunLimits::kLargestFile) {
    ::close(fd);
    throw RunFileError("is larger than any run file (" + std::to_string(RunLimits::kLargestFile) + " bytes)");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  buf_ = std::make_unique<FdBuf>(fd);
  in_.rdbuf(buf_.get());
}

KeptRuns::Run readKeptRun(const fs::path& file) {
  RunFileIn opened(file);
  RunEnd end = readRunEnd(opened.stream());
  return {KeptRuns::idOf(end.scene, end.level), end.scene, end.level, end.score};
}

std::optional<float> KeptRuns::bestScore(const std::string& scene, int level) {
  std::string id = idOf(scene, level);
  auto it = scores_.find(id);
  if (it != scores_.end()) return it->second;
  std::optional<float> score;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(fileOf(id), ec))) {
    try {
      Run run = readKeptRun(fileOf(id));
      if (run.id == id) score = run.score;
    } catch (const RunFileError&) {
      // A damaged file keeps nothing: the next run replaces it.
    }
  }
  return scores_[id] = score;
}

namespace {

std::string why() { return std::strerror(errno); }

// Flushes a folder's entries (a rename in it) to the disk.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool KeptRuns::roomFor(std::uintmax_t bytes) const {
  // Asked of the data folder, whose disk runs/ is on: runs/ itself may be gone (an erase, or
  // deleted by hand) until the next kept run makes it again.
  struct statvfs disk {};
  if (::statvfs(folder_.parent_path().c_str(), &disk) != 0) return false;
  return static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize >= bytes + kSpareBytes;
}

bool KeptRuns::keep(const std::string& scene, int level, float score, std::uintmax_t size,
                    const std::function<bool(std::FILE*)>& write) {
  std::optional<float> best = bestScore(scene, level);
  // An equal score does not replace the kept run: 100 against 100 returns false, 101 goes on.
  if (best && !(score > *best)) return false;
  std::string id = idOf(scene, level);
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (!roomFor(size)) return false;
  fs::path file = fileOf(id);
  fs::path part = folder_ / (id + ".run.part");
  std::FILE* out = std::fopen(part.c_str(), "wbxe");  // x: never through a link planted there
  if (!out && errno == EEXIST) {
    fs::remove(part, ec);  // left by a game killed while writing
    out = std::fopen(part.c_str(), "wbxe");
  }
  if (!out) throw std::runtime_error("cannot write " + part.string() + " (" + why() + ")");
  bool ok = write(out) && std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
  // The reason is saved before fclose and remove, which may change errno.
  std::string reason = ok ? "" : why();
  // fclose stands first so that the stream is closed even after a failed write; its own failure
  // also counts, and the rename is then skipped.
  ok = std::fclose(out) == 0 && ok;
  if (ok && std::rename(part.c_str(), file.c_str()) != 0) {
    ok = false;
    reason = why();
  }
  if (!ok) {
    fs::remove(part, ec);
    throw std::runtime_error("cannot keep the run in " + file.string() + " (" + reason + ")");
  }
  // The file's bytes were flushed before the rename; this flushes the new name as well. The cached
  // score follows only now, so a failed keep leaves the old best in force.
  syncFolder(folder_);
  scores_[id] = score;
  return true;
}

std::vector<KeptRuns::Run> KeptRuns::list(const std::function<void(const fs::path&, const std::string&)>& damaged) {
  std::vector<Run> runs;
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) return runs;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    if (e.path().extension() == ".run") files.push_back(e.path());  // what is not a plain file is named
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    try {
      Run run = readKeptRun(f);
      if (run.id != f.stem().string()) throw RunFileError("holds the run " + run.id);
      runs.push_back(run);
    } catch (const RunFileError& e) {
      if (damaged) damaged(f, e.what());
    }
  }
  return runs;
}

void KeptRuns::keepInBackground(Pending run) {
  inBackground([this, run]() mutable {
    std::string failure;
    try {
      if (keepNow(run) && keptHook_) {
        keptHook_(fileOf(idOf(run.scene, run.level)), {idOf(run.scene, run.level), run.scene, run.level, run.score});
      }
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
    ::close(run.journal);
    std::lock_guard lock(mutex_);
    if (!failure.empty()) failures_.push_back(failure);
  });
}

void KeptRuns::readGhostInBackground(const std::string& id) {
  std::uint64_t ask = 0;
  {
    std::lock_guard lock(mutex_);
    ghost_.reset();
    ask = ++ghostAsks_;
  }
  inBackground([this, ask, raced = racedFileOf(id), kept = fileOf(id)] {
    std::optional<GhostRun> run;
    std::error_code ec;
    const fs::path file = fs::is_regular_file(fs::symlink_status(raced, ec)) ? raced : kept;
    try {
      if (fs::exists(fs::symlink_status(file, ec))) {
        RunFileIn in(file);
        run = readGhostRun(in.stream());
      }
    } catch (const RunFileError&) {
      // A damaged or foreign kept run shows no ghost; the next better run replaces it.
    }
    std::lock_guard lock(mutex_);
    if (ask == ghostAsks_) ghost_ = std::move(run);  // else a later run asks for its own
  });
}

std::optional<std::optional<GhostRun>> KeptRuns::takeGhost() {
  std::lock_guard lock(mutex_);
  // Taking the result also resets it, so a second call returns nullopt until another ghost has
  // been read.
  return std::exchange(ghost_, std::nullopt);
}

void KeptRuns::inBackground(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  keeper_.ask();
}

void KeptRuns::waitForKeeps() { keeper_.waitForRuns(); }

std::vector<std::string> KeptRuns::takeFailures() {
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

void KeptRuns::keepAll() {
  // Every task given so far, in order, each run without the lock.
  std::unique_lock lock(mutex_);
  while (!queue_.empty()) {
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

// The journal's first bytes, then the tail, then the checksum of both.
bool KeptRuns::keepNow(Pending& run) {
  const std::uintmax_t size = run.journalBytes + run.tail.size() + sizeof(std::uint64_t);
  return keep(run.scene, run.level, run.score, size, [&run](std::FILE* out) {
    RunChecksum sum;
    char chunk[1 << 16];
    for (off_t at = 0; at < static_cast<off_t>(run.journalBytes);) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof chunk, run.journalBytes - at));
      ssize_t n = ::pread(run.journal, chunk, want, at);
      if (n <= 0) return false;
      if (std::fwrite(chunk, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) return false;
      sum.add(chunk, static_cast<std::size_t>(n));
      at += n;
    }
    sum.add(run.tail.data(), run.tail.size());
    RunWriter::appendChecksum(run.tail, sum);
    return std::fwrite(run.tail.data(), 1, run.tail.size(), out) == run.tail.size();
  });
}

void KeptRuns::eraseAll() {
  // The keeper must be idle first, or a run still queued would be written back after the folder is
  // removed.
  waitForKeeps();
  std::error_code ec;
  fs::remove_all(folder_, ec);
  scores_.clear();
}

}  // namespace lumora
