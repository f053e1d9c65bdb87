#pragma once
// The engine log ("ruv_log.txt"), warnings and the fatal error.
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hm {

// The log's file. It lies below the streams, whose read errors end in the
// fatal routine that writes here, so it keeps its own small buffer rather than
// being a stream. Lines are held in memory while no file is open; while one is,
// each write goes to the file at once (the log survives a crash) and leaves the
// memory (a run's log would otherwise be held twice and grow with the run).
class log_file {
 public:
  log_file() = default;
  ~log_file();
  log_file(const log_file&) = delete;
  log_file& operator=(const log_file&) = delete;

  // Opens `path` as a new file, after closing the one open before. False when it
  // cannot be opened.
  bool open(const std::string& path);
  // Hands what is pending to the file and closes it. 0 on success, non-zero when
  // the write or the close failed, and 1 when no file was open.
  int close();
  void write(std::string_view text);
  // Forgets all it holds.
  void clear();
  // What the memory holds: every line while no file is open, and a write the
  // file failed to take.
  std::string_view contents() const { return buffer_; }
  // The lines no file has been handed yet, taken out of the memory.
  std::string take_unwritten();

 private:
  // True when the file took fewer bytes than were pending or could not be flushed.
  bool flush();

  std::string buffer_;
  // Bytes at the front of buffer_ already handed to a file.
  std::size_t handed_ = 0;
  std::FILE* file_ = nullptr;
};

// The one engine log. Its lines wait in memory until it is opened.
log_file& engine_log();
// Opens the log ("w"): a new file each run, begun with "Starting new log file.\n"
// and then the lines written while no log file was open (none is lost to a
// start-up that writes before the log opens).
bool open_engine_log(const std::string& path = "ruv_log.txt");
// Appends text to the log as it stands (no blank added) and flushes it.
void log_line(const std::string& text);

// Shows a "RUV WARNING" box with the formatted message (cut to 511 characters).
int ruv_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The fatal error: writes "ERROR:" and the message to the log, shows a "RUV ERROR"
// box, prints "Error: <message>" and ends the process with exit code -1.
[[noreturn]] void ruv_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Thrown by the fatal routine while a scoped_fatal_throw is alive, so tests (and
// tools that must survive a bad file) can observe a fatal error without exiting.
struct fatal_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// While alive, ruv_error logs the message as usual and then throws fatal_error
// instead of showing the box and ending the process.
class scoped_fatal_throw {
 public:
  scoped_fatal_throw();
  ~scoped_fatal_throw();
  scoped_fatal_throw(const scoped_fatal_throw&) = delete;
  scoped_fatal_throw& operator=(const scoped_fatal_throw&) = delete;

 private:
  bool previous_;
};

}  // namespace hm
