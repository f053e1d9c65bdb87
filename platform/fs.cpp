#include "platform/fs.h"

#include <pwd.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace hm::platform {
namespace fs = std::filesystem;

namespace {

// What the case-insensitive lookup knows about folders: the entry names of each
// folder it has looked into, keyed by the folder's absolute path. Filled on first
// use. A name missing from a cached listing makes that one folder be read again
// before the lookup gives up, as files are created during a run; to keep probes for
// files that do not exist cheap, the folder is read again only when its
// modification time moved since it was read (creating, removing or renaming an
// entry moves it) or was too close to that moment to tell.
class folder_index {
 public:
  // The entry of `folder` whose name is `name`: the exact name when present, else
  // the first name in sorted order equal to it without regard to ASCII case.
  // Empty when the folder has no such entry or cannot be read.
  std::optional<std::string> find(const fs::path& folder, const std::string& key, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = listings_.find(key);
    if (it == listings_.end()) {
      auto listing = read_listing(folder);
      if (!listing) return std::nullopt;
      it = listings_.emplace(key, std::move(*listing)).first;
      return it->second.match(name);
    }
    if (auto match = it->second.match(name)) return match;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      listings_.erase(it);
      return std::nullopt;
    }
    if (!it->second.may_be_stale(info)) return std::nullopt;
    auto listing = read_listing(folder);
    if (!listing) {
      listings_.erase(it);
      return std::nullopt;
    }
    it->second = std::move(*listing);
    return it->second.match(name);
  }

  void forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    listings_.erase(key);
  }

  void clear() {
    std::lock_guard lock(mutex_);
    listings_.clear();
  }

 private:
  static std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  // One folder's names, and for each folded name the first of them in sorted order.
  struct listing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> by_folded_name;
    // The folder as it was when read. `recent`: its modification time was within
    // the timestamp resolution of the moment it was read, so a change made right
    // after the read might not have moved it.
    ino_t inode = 0;
    struct timespec modified {};
    bool recent = true;

    bool may_be_stale(const struct stat& now) const {
      return recent || now.st_ino != inode || now.st_mtim.tv_sec != modified.tv_sec ||
             now.st_mtim.tv_nsec != modified.tv_nsec;
    }

    std::optional<std::string> match(const std::string& name) const {
      if (names.count(name)) return name;
      auto it = by_folded_name.find(folded(name));
      if (it == by_folded_name.end()) return std::nullopt;
      return it->second;
    }
  };

  static std::optional<listing> read_listing(const fs::path& folder) {
    // The folder's times come first: a change during the read then shows later.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    listing result;
    result.inode = info.st_ino;
    result.modified = info.st_mtim;
    // Three seconds covers the coarsest timestamps of common file systems (two).
    result.recent = now.tv_sec - info.st_mtim.tv_sec < 3;
    for (std::string& name : names) {
      result.by_folded_name.try_emplace(folded(name), name);  // keeps the first in order
      result.names.insert(std::move(name));
    }
    return result;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, listing> listings_;
};

folder_index& index() {
  static folder_index instance;
  return instance;
}

fs::path working_folder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

// The key under which a folder's listing is kept: its absolute path, so a change
// of working folder cannot mix up two folders. An empty folder is the working one.
std::string folder_key(const fs::path& cwd, const fs::path& folder) {
  if (folder.is_absolute()) return folder.string();
  if (folder.empty() || folder == ".") return cwd.string();
  return (cwd / folder).string();
}

// Drops the listing of the folder that holds `host_path`.
void forget_parent(const fs::path& host_path) {
  index().forget(folder_key(working_folder(), host_path.parent_path()));
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// An environment folder that is set and absolute; relative ones are ignored, as
// they would depend on the working folder.
std::optional<fs::path> absolute_environment_folder(const char* name) {
  std::string value = environment(name);
  if (value.empty()) return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// The user's home: $HOME when it is absolute, else the account's own folder.
// A relative one is ignored as the XDG variables are: the game runs from its
// data folder, and a home taken from there would put the user's files into it.
fs::path home_folder() {
  if (auto home = absolute_environment_folder("HOME")) return *home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir);
  }
  // No home at all: the system's folder for temporary files, never the data
  // folder the game runs from.
  std::error_code ec;
  fs::path temporary = fs::temp_directory_path(ec);
  return ec || !temporary.is_absolute() ? fs::path("/tmp") : temporary;
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: shell assignments like
// XDG_DOCUMENTS_DIR="$HOME/Documents". A relative value is taken under the home
// folder. The last assignment wins, as it would in the shell.
std::optional<fs::path> documents_from_user_dirs(const fs::path& file, const fs::path& home) {
  auto text = read_whole_file(file.string(), true);
  if (!text) return std::nullopt;
  static constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
  std::optional<fs::path> result;
  std::size_t start = 0;
  while (start <= text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    std::string value;
    if (!line.empty() && line.front() == '"') {
      line.remove_prefix(1);
      bool closed = false;
      for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
          value.push_back(line[++i]);
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          value.push_back(c);
        }
      }
      if (!closed) continue;
    } else {
      std::size_t stop = line.find_first_of(" \t#");
      value = std::string(line.substr(0, stop));
    }
    for (std::string_view variable : {std::string_view("${HOME}"), std::string_view("$HOME")}) {
      if (value.compare(0, variable.size(), variable) == 0) {
        value = home.string() + value.substr(variable.size());
        break;
      }
    }
    if (value.empty()) continue;
    fs::path path(value);
    result = path.is_absolute() ? path : home / path;
  }
  return result;
}

}  // namespace

namespace {

std::mutex g_generated_mutex;
fs::path g_generated_folder;

fs::path generated_folder() {
  std::lock_guard lock(g_generated_mutex);
  return g_generated_folder;
}

fs::path resolve_one(std::string_view engine_path) {
  std::string generic(engine_path);
  std::replace(generic.begin(), generic.end(), '\\', '/');
  if (generic.empty()) return {};

  fs::path given(generic);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(given, ec))) return given;

  const bool absolute = generic.front() == '/';
  const bool trailing_separator = generic.back() == '/';
  fs::path built = absolute ? fs::path("/") : fs::path();
  const fs::path cwd = absolute ? fs::path("/") : working_folder();
  bool resolving = true;  // false once a component matched nothing: the rest cannot exist

  std::size_t start = 0;
  while (start < generic.size()) {
    std::size_t end = generic.find('/', start);
    if (end == std::string::npos) end = generic.size();
    std::string component = generic.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == ".." || !resolving) {
      built /= component;
      continue;
    }
    const fs::path folder = built.empty() ? fs::path(".") : built;
    const std::string key = folder_key(cwd, built);
    if (auto match = index().find(folder, key, component)) {
      built /= *match;
    } else {
      built /= component;
      resolving = false;
    }
  }
  if (trailing_separator && !built.empty()) built /= "";
  return built;
}

}  // namespace

fs::path resolve_path(std::string_view engine_path) {
  fs::path found = resolve_one(engine_path);
  if (found.empty() || found.is_absolute()) return found;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(found, ec))) return found;
  // Files the build makes (converted resources, generated textures) live in a
  // folder of their own that stands behind the data folder.
  const fs::path generated = generated_folder();
  if (generated.empty()) return found;
  std::string beside = generated.generic_string() + "/" + std::string(engine_path);
  fs::path alternative = resolve_one(beside);
  if (fs::exists(fs::symlink_status(alternative, ec))) return alternative;
  return found;
}

void set_generated_data_folder(const fs::path& host_path) {
  std::lock_guard lock(g_generated_mutex);
  g_generated_folder = host_path.empty() ? fs::path() : fs::absolute(host_path);
}

bool file_exists(std::string_view engine_path) {
  std::error_code ec;
  return fs::exists(resolve_path(engine_path), ec);
}

std::FILE* open_file(std::string_view engine_path, const char* mode) {
  const fs::path host = resolve_path(engine_path);
  if (host.empty()) return nullptr;
  return std::fopen(host.c_str(), mode);
}

std::size_t drop_cr_before_lf(char* data, std::size_t length) {
  // Most files hold no CR at all, and those that do hold one per line: the bytes
  // between CRs move as blocks.
  char* cr = length ? static_cast<char*>(std::memchr(data, '\r', length)) : nullptr;
  if (!cr) return length;
  char* const end = data + length;
  char* out = cr;
  char* in = cr;
  while (in < end) {
    // `in` is at a CR.
    if (in + 1 < end && in[1] == '\n') {
      ++in;  // the CR goes, the LF starts the next block
    } else {
      *out++ = *in++;  // a lone CR stays
      continue;
    }
    char* next = static_cast<char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    if (!next) next = end;
    const std::size_t block = static_cast<std::size_t>(next - in);
    std::memmove(out, in, block);
    out += block;
    in = next;
  }
  return static_cast<std::size_t>(out - data);
}

namespace {

// The block small files are read into, kept by the process from one file to
// the next. It grows to the largest file it has held and is never given back.
// Its pages are large where the system offers them, and are all put in place
// in one call when the block is made: in a fresh process a fault on each small
// page of a block of megabytes costs many times the copy into it.
class kept_block {
 public:
  // The block, at least `size` bytes, or null while another file holds it or
  // when it cannot be grown.
  char* take(std::size_t size) {
    std::lock_guard lock(mutex_);
    if (lent_) return nullptr;
    if (capacity_ < size && !grow(size)) return nullptr;
    lent_ = true;
    return data_;
  }
  void give_back() {
    std::lock_guard lock(mutex_);
    lent_ = false;
  }

 private:
  bool grow(std::size_t size) {
    // Whole large pages, so that files of about one size share the block.
    constexpr std::size_t large_page = std::size_t{2} << 20;
    const std::size_t capacity = (size + large_page - 1) / large_page * large_page;
    // Mapped a large page longer than asked, to start the block on one.
    const std::size_t mapped = capacity + large_page;
    void* region = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t start = (begin + large_page - 1) & ~(large_page - 1);
    // The parts before and after the aligned block go back at once.
    if (start > begin) ::munmap(region, start - begin);
    const std::uintptr_t end = start + capacity;
    if (begin + mapped > end) ::munmap(reinterpret_cast<void*>(end), begin + mapped - end);
    char* block = reinterpret_cast<char*>(start);
    ::madvise(block, capacity, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Where the system cannot put the pages in place ahead, the copy faults
    // them in as before.
    ::madvise(block, capacity, MADV_POPULATE_WRITE);
#endif
    if (data_) ::munmap(data_, capacity_);
    data_ = block;
    capacity_ = capacity;
    return true;
  }

  std::mutex mutex_;
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool lent_ = false;
};

kept_block& small_file_block() {
  // Never destroyed: a reader that outlives static destruction still gives
  // the block back.
  static kept_block* const block = new kept_block;
  return *block;
}

// The room file windows read into, kept apart from the small files' block:
// a resource file streamed while a save is read whole takes both.
kept_block& window_block() {
  static kept_block* const block = new kept_block;
  return *block;
}

// The bytes a window holds when no single request asks for more: about half
// the processor's second-level cache, so that what is read in is still there
// when the reader copies it out, beside the records it writes.
constexpr std::size_t window_length = std::size_t{512} << 10;

// Reads up to `size` bytes of the file from its start; the count read, or
// nothing on an error.
std::optional<std::size_t> read_at_start(int fd, char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // cut short since its size was taken
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Opens a regular file of one byte up to size_limit bytes for reading: its
// descriptor and size, or a descriptor of -1 for anything else (missing, a
// folder, a pipe, empty, too large).
std::pair<int, std::size_t> open_regular_file(std::string_view engine_path, std::size_t size_limit) {
  const int fd = ::open(resolve_path(engine_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {-1, 0};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<std::uintmax_t>(info.st_size) > size_limit) {
    ::close(fd);
    return {-1, 0};
  }
  return {fd, static_cast<std::size_t>(info.st_size)};
}

}  // namespace

mapped_file::~mapped_file() { close(); }

bool mapped_file::open(std::string_view engine_path, std::size_t size_limit, std::size_t copy_limit) {
  close();
  const auto [fd, size] = open_regular_file(engine_path, size_limit);
  if (fd < 0) return false;
  if (size <= copy_limit) {
    if (char* block = small_file_block().take(size)) {
      const std::optional<std::size_t> got = read_at_start(fd, block, size);
      ::close(fd);
      if (got && *got > 0) {
        data_ = block;
        size_ = *got;
        copied_ = true;
        return true;
      }
      small_file_block().give_back();
      return false;
    }
  }
  // The pages are mapped in at once: a loader reads the file from end to
  // end, and one call costs less than a fault for every few pages.
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  // The mapping holds the file on its own; the descriptor is no longer needed.
  ::close(fd);
  if (view == MAP_FAILED) return false;
  data_ = static_cast<const char*>(view);
  size_ = size;
  return true;
}

void mapped_file::close() {
  if (copied_) {
    small_file_block().give_back();
  } else if (data_) {
    ::munmap(const_cast<char*>(data_), size_);
  }
  data_ = nullptr;
  size_ = 0;
  copied_ = false;
}

file_window::~file_window() { close(); }

bool file_window::open(std::string_view engine_path, std::size_t size_limit) {
  close();
  const auto [fd, size] = open_regular_file(engine_path, size_limit);
  if (fd < 0) return false;
  size_ = size;
  const std::size_t first = std::min(window_length, size_);
  if (char* kept = window_block().take(window_length)) {
    room_ = kept;
    capacity_ = window_length;
    kept_ = true;
  } else {
    room_ = new (std::nothrow) char[first];
    if (!room_) {
      ::close(fd);
      size_ = 0;
      return false;
    }
    capacity_ = first;
  }
  fd_ = fd;
  start_ = 0;
  held_ = 0;
  return true;
}

void file_window::let_go_of_room() {
  if (kept_) {
    window_block().give_back();
  } else {
    delete[] room_;
  }
  room_ = nullptr;
  capacity_ = 0;
  kept_ = false;
}

void file_window::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  let_go_of_room();
  size_ = 0;
  start_ = 0;
  held_ = 0;
}

std::optional<std::size_t> file_window::read_whole(char* destination) const {
  if (fd_ < 0) return std::nullopt;
  return read_at_start(fd_, destination, size_);
}

const char* file_window::move_to(std::size_t offset, std::size_t n) {
  if (fd_ < 0 || offset > size_ || n > size_ - offset) return nullptr;
  const std::size_t want = std::min(std::max(window_length, n), size_ - offset);
  // What the window already holds from offset on moves to the room's front
  // and is not read again.
  const std::size_t still_held = offset >= start_ && offset - start_ < held_ ? held_ - (offset - start_) : 0;
  const char* const from = still_held > 0 ? room_ + (offset - start_) : room_;
  if (capacity_ < want) {
    char* larger = new (std::nothrow) char[want];
    if (!larger) return nullptr;
    if (still_held > 0) std::memcpy(larger, from, still_held);
    let_go_of_room();
    room_ = larger;
    capacity_ = want;
  } else if (still_held > 0 && offset != start_) {
    std::memmove(room_, from, still_held);
  }
  start_ = offset;
  held_ = still_held;
  while (held_ < want) {
    const ssize_t got = ::pread(fd_, room_ + held_, want - held_, static_cast<off_t>(offset + held_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // a read error, or the file cut short since it was opened
    held_ += static_cast<std::size_t>(got);
  }
  return held_ >= n ? room_ : nullptr;
}

std::optional<std::size_t> read_open_file(std::FILE* file, bool text_mode, const file_room& room) {
  // A regular file says its size: one request of that size reads it whole. A
  // pipe or a device says nothing useful, and a file may grow while it is read,
  // so the read goes on past the expected size until the end of the file.
  std::size_t capacity = 64 * 1024;
  struct stat info;
  if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    const long at = std::ftell(file);
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t left = size;
    if (at > 0) left = static_cast<std::uint64_t>(at) < size ? size - static_cast<std::uint64_t>(at) : 0;
    if (left > SIZE_MAX / 2) return std::nullopt;
    capacity = static_cast<std::size_t>(left);
  }
  std::size_t length = 0;
  char* data = capacity ? room(capacity, 0) : nullptr;
  if (capacity && !data) return std::nullopt;
  for (;;) {
    if (length < capacity) {
      const std::size_t got = std::fread(data + length, 1, capacity - length, file);
      length += got;
      if (length < capacity) break;  // the end of the file, or an error
    }
    // The room is full: a byte more says whether the file goes on.
    char more = 0;
    if (std::fread(&more, 1, 1, file) != 1) break;
    capacity = std::max<std::size_t>(capacity * 2, 64 * 1024);
    data = room(capacity, length);
    if (!data) return std::nullopt;
    data[length++] = more;
  }
  if (std::ferror(file)) return std::nullopt;
  if (text_mode && length) length = drop_cr_before_lf(data, length);
  return length;
}

std::optional<std::string> read_whole_file(std::string_view engine_path, bool text_mode) {
  std::FILE* file = open_file(engine_path, "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  const std::optional<std::size_t> length =
      read_open_file(file, text_mode, [&bytes](std::size_t needed, std::size_t) -> char* {
        bytes.resize(needed);
        return bytes.data();
      });
  std::fclose(file);
  if (!length) return std::nullopt;
  bytes.resize(*length);
  return bytes;
}

bool create_folders(const fs::path& host_path) {
  if (host_path.empty()) return false;
  std::error_code ec;
  const bool created = fs::create_directories(host_path, ec);
  if (created) {
    // Every new folder's parent has a new entry; drop what the lookup knew of them.
    for (fs::path p = host_path; !p.empty() && p != p.root_path(); p = p.parent_path()) forget_parent(p);
  }
  return fs::is_directory(host_path, ec);
}

fs::path app_data_folder() {
  if (auto folder = absolute_environment_folder("XDG_DATA_HOME")) return *folder;
  return home_folder() / ".local" / "share";
}

fs::path config_folder() {
  if (auto folder = absolute_environment_folder("XDG_CONFIG_HOME")) return *folder;
  return home_folder() / ".config";
}

fs::path documents_folder() {
  if (auto folder = absolute_environment_folder("XDG_DOCUMENTS_DIR")) return *folder;
  const fs::path home = home_folder();
  if (auto folder = documents_from_user_dirs(config_folder() / "user-dirs.dirs", home)) return *folder;
  return home / "Documents";
}

fs::path settings_folder() {
  fs::path folder = app_data_folder() / "Hoofmarch";
  create_folders(folder);
  return folder;
}

void invalidate_path_cache() { index().clear(); }

std::vector<folder_entry> list_folder(std::string_view engine_path) {
  std::vector<folder_entry> entries;
  const fs::path folder = resolve_path(engine_path);
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    entries.push_back({it->path().filename().string(), it->is_directory(type_ec)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
  return entries;
}

std::optional<std::int64_t> file_modification_time(std::string_view engine_path) {
  const fs::path host = resolve_path(engine_path);
  struct stat info {};
  if (host.empty() || ::stat(host.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtime);
}

bool remove_file(std::string_view engine_path) {
  const fs::path host = resolve_path(engine_path);
  std::error_code ec;
  if (host.empty() || fs::is_directory(host, ec)) return false;
  const bool removed = fs::remove(host, ec);
  if (removed) forget_parent(host);
  return removed && !ec;
}

bool rename_file(std::string_view from_engine_path, std::string_view to_engine_path) {
  const fs::path from = resolve_path(from_engine_path);
  const fs::path to = resolve_path(to_engine_path);
  if (from.empty() || to.empty()) return false;
  std::error_code ec;
  fs::rename(from, to, ec);
  forget_parent(from);
  forget_parent(to);
  return !ec;
}

synced_file::~synced_file() {
  if (fd_ >= 0) ::close(fd_);
}

bool synced_file::open_new(const fs::path& host_path) {
  if (fd_ >= 0) close();
  fd_ = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool synced_file::write(const void* data, std::size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool synced_file::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool synced_file::close() {
  if (fd_ < 0) return false;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

bool sync_folder(const fs::path& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string display_path(std::string_view engine_path) {
  std::string text(engine_path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace hm::platform
