#pragma once
// Files and folders for the engine. Engine code names files with its own paths
// ("Data\\font_data.xml", "Modules\\Sample\\module.ini"): backslashes, and a letter
// case that may not match the files on disk. This is the only place that turns
// them into host paths.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::platform {

// The host path for an engine path (relative to the working folder, or absolute).
// Backslashes become separators. When the exact path is missing, each component is
// matched without regard to letter case against what exists; components that match
// nothing are kept as given, so a new file can still be created there.
std::filesystem::path resolve_path(std::string_view engine_path);

// An engine path as a person reads it on this system: separators as '/'.
std::string display_path(std::string_view engine_path);

// A second folder behind the working folder, for the files the build generates
// (converted resource files, generated textures): a relative engine path that
// names nothing in the working folder is looked up there too. Empty: none.
void set_generated_data_folder(const std::filesystem::path& host_path);

// True when the engine path names an existing file or folder (after resolution).
bool file_exists(std::string_view engine_path);

// Opens a file through resolve_path with a C open mode ("rb", "wb", "r", "w", ...).
// Null on failure.
std::FILE* open_file(std::string_view engine_path, const char* mode);

// Reads a whole file. In text mode a CR before an LF is dropped, as text files
// written on other systems end their lines with CRLF. Empty optional on failure.
std::optional<std::string> read_whole_file(std::string_view engine_path, bool text_mode);

// Where read_open_file puts the bytes: memory for at least `needed` bytes that
// holds the first `kept` bytes given before (their old place may be freed).
// Null refuses (the file is too large for the caller).
using file_room = std::function<char*(std::size_t needed, std::size_t kept)>;

// Reads an open file from its position to its end into the caller's memory and
// returns the number of bytes there; empty on a read error or a refused room.
// A regular file is read with one room of its size and one read; a file of no
// known size (a pipe) or one that grows meanwhile is read on in rooms that
// double. Text mode drops each CR that stands before an LF, in place.
std::optional<std::size_t> read_open_file(std::FILE* file, bool text_mode, const file_room& room);

// A whole file seen through a read-only mapping: its bytes come from the
// system's file cache as they are touched, with no copy. Only a regular file of
// one byte or more, and of no more than the caller's limit, is mapped; anything
// else (a pipe, an empty file, a refusal) leaves the object empty and the caller
// reads the file another way. The mapping is exactly the file's size and ends
// with it: nothing may be read at or past size(). The file is not to be cut
// short by another program while it is mapped.
//
// A file of no more than the caller's copy limit is read instead into a block
// the process keeps from one file to the next (while no other open object
// holds it): setting up and tearing down a mapping costs the same few calls
// whatever the file's size, about what copying several megabytes costs, and
// the kept block's pages are the process's own after the first file, so a
// copy costs a small file less than a mapping does. The bytes still end at
// size(), and a file cut short meanwhile gives the bytes it still had.
class mapped_file {
 public:
  mapped_file() = default;
  ~mapped_file();
  mapped_file(const mapped_file&) = delete;
  mapped_file& operator=(const mapped_file&) = delete;
  // Maps the file an engine path names (an earlier mapping is let go first),
  // or reads it into the kept block when it is no larger than copy_limit.
  // False, with the object empty, when it cannot be mapped or read.
  bool open(std::string_view engine_path, std::size_t size_limit, std::size_t copy_limit = 0);
  void close();
  bool is_open() const { return data_ != nullptr; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // True while the bytes are a copy in the kept block rather than a mapping.
  bool is_copy() const { return copied_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool copied_ = false;
};

// A file read from front to back through a window: only the part the reader
// is at lies in memory, in a room of about half a megabyte that the process
// keeps from one file to the next (while no other window holds it), so the
// file's bytes go from the system's file cache into a room that stays in the
// processor's cache and from there into the reader's records, with no copy
// of the whole file written to memory and read back. Only a regular file of
// one byte or more, and of no more than the caller's limit, is opened.
class file_window {
 public:
  file_window() = default;
  ~file_window();
  file_window(const file_window&) = delete;
  file_window& operator=(const file_window&) = delete;
  // Opens the file an engine path names (an earlier one is let go first).
  // False, with the object empty, for anything but a regular file of one
  // byte up to size_limit bytes.
  bool open(std::string_view engine_path, std::size_t size_limit);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // The file's size when it was opened.
  std::size_t size() const { return size_; }
  // The bytes [offset, offset + n) of the file, side by side, valid until the
  // next call. When the window does not hold them all, it moves to start at
  // offset and holds its usual length or n, whichever is larger, as far as
  // the file goes: the room grows past its usual length only for what the
  // file really holds. Null when the file holds fewer bytes than asked for
  // (past size(), or cut short since it was opened, or a read error).
  const char* view(std::size_t offset, std::size_t n) {
    if (offset >= start_ && n <= held_ && offset - start_ <= held_ - n) return room_ + (offset - start_);
    return move_to(offset, n);
  }
  // Reads the whole file from its start into `destination` (size() bytes of
  // room), past the window: the count read (fewer when the file was cut
  // short since it was opened), or empty on a read error.
  std::optional<std::size_t> read_whole(char* destination) const;

 private:
  const char* move_to(std::size_t offset, std::size_t n);
  void let_go_of_room();

  int fd_ = -1;
  std::size_t size_ = 0;
  char* room_ = nullptr;
  std::size_t capacity_ = 0;
  // The room is the process's kept one (else the window's own).
  bool kept_ = false;
  // The file offset of the room's first byte and the bytes held from there.
  std::size_t start_ = 0;
  std::size_t held_ = 0;
};

// Drops, in place, each CR that stands right before an LF (a lone CR stays);
// returns the new length.
std::size_t drop_cr_before_lf(char* data, std::size_t length);

// Creates a folder and its parents; an existing folder is no error.
bool create_folders(const std::filesystem::path& host_path);

// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path app_data_folder();
// The user's documents folder: the XDG documents folder, else ~/Documents.
std::filesystem::path documents_folder();
// app_data_folder()/Hoofmarch, created when missing: the engine's settings folder.
std::filesystem::path settings_folder();

// Forgets what the case-insensitive lookup learnt about folders (after files were
// created or removed behind its back).
void invalidate_path_cache();

// Folder listings and file times; removing and renaming go through here too, so
// the case-insensitive lookup never keeps names that are gone.

// One entry of a folder listing.
struct folder_entry {
  std::string name;   // the name as it is on disk
  bool is_folder = false;
};

// The entries of a folder (after resolution), sorted by name; empty when the folder
// is missing or cannot be read. "." and ".." are not listed.
std::vector<folder_entry> list_folder(std::string_view engine_path);

// The last modification time of a file or folder, in seconds since the Unix epoch;
// empty when it does not exist.
std::optional<std::int64_t> file_modification_time(std::string_view engine_path);

// Removes a file (not a folder). False when it did not exist or could not be removed.
bool remove_file(std::string_view engine_path);

// Renames a file, replacing the target when it exists. False on failure.
bool rename_file(std::string_view from_engine_path, std::string_view to_engine_path);

// A file written for keeps: made new (or emptied), written, flushed to the
// disk and closed, each step reporting its failure, so that a writer knows
// the bytes are on the disk before it puts the file in the place of another.
class synced_file {
 public:
  synced_file() = default;
  ~synced_file();
  synced_file(const synced_file&) = delete;
  synced_file& operator=(const synced_file&) = delete;
  bool open_new(const std::filesystem::path& host_path);
  // Every byte or false (interrupted writes are taken up again).
  bool write(const void* data, std::size_t size);
  bool sync();
  // Closes in any case; false when the close reported an error or no file was open.
  bool close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Flushes a folder's entries (a rename into it) to the disk.
bool sync_folder(const std::filesystem::path& host_path);

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path config_folder();

}  // namespace hm::platform
