#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/fatal_note.h"
#include "platform/fs.h"
#include "platform/library_messages.h"
#include "platform/window/message_box.h"

namespace hm {
namespace {

// Messages of the warning and the fatal error: longer ones are cut to 511
// characters and always terminated.
constexpr std::size_t kMessageBufferSize = 512;

// Per thread, so a test thread that expects a throw cannot turn another thread's
// fatal error into an exception nobody catches.
thread_local bool t_fatal_throws = false;

// The innermost scoped_fatal_note's text, null outside any.
thread_local const std::string* t_fatal_note = nullptr;

// Set once the process has started to end through the fatal routine: a second
// fatal error (from a destructor run by exit) ends the process at once.
std::atomic<bool> g_exiting{false};

void close_engine_log_at_exit() { engine_log().close(); }

void format_message(char (&message)[kMessageBufferSize], const char* format, std::va_list args) {
  const int written = std::vsnprintf(message, kMessageBufferSize, format ? format : "", args);
  if (written < 0) message[0] = 0;
  message[kMessageBufferSize - 1] = 0;
}

}  // namespace

log_file::~log_file() { close(); }

bool log_file::open(const std::string& path) {
  close();
  file_ = platform::open_file(path, "w");
  return file_ != nullptr;
}

int log_file::close() {
  if (!file_) return 1;
  const bool flush_failed = flush();
  const int close_result = std::fclose(file_);
  file_ = nullptr;
  if (flush_failed) return 1;
  return close_result == 0 ? 0 : -1;
}

void log_file::write(std::string_view text) {
  buffer_.append(text);
  if (file_) flush();
}

void log_file::clear() {
  buffer_.clear();
  handed_ = 0;
}

std::string log_file::take_unwritten() {
  std::string unwritten = buffer_.substr(std::min(handed_, buffer_.size()));
  clear();
  return unwritten;
}

bool log_file::flush() {
  if (!file_ || handed_ >= buffer_.size()) return false;
  const std::size_t pending = buffer_.size() - handed_;
  const std::size_t written = std::fwrite(buffer_.data() + handed_, 1, pending, file_);
  const bool failed = written < pending || std::fflush(file_) != 0;
  if (failed) {
    // A write that failed keeps its bytes (for a reader of contents()), but a
    // later file is not handed them again.
    handed_ = buffer_.size();
  } else {
    clear();
  }
  return failed;
}

log_file& engine_log() {
  // Never destroyed: code that runs during exit (static destructors, a fatal
  // error) may still write to it. An exit handler closes the file instead, after
  // which writes stay in memory.
  static log_file* log = [] {
    auto* file = new log_file;
    std::atexit(close_engine_log_at_exit);
    return file;
  }();
  return *log;
}

bool open_engine_log(const std::string& path) {
  log_file& log = engine_log();
  log.close();
  // A new log each run. Lines written before it opened (the settings are read
  // first) were kept in memory and follow the first line; what an earlier file
  // already took is not written again.
  const std::string early = log.take_unwritten();
  if (!log.open(path)) {
    log.write(early);
    return false;
  }
  log.write("Starting new log file.\n" + early);
  // What the libraries reported before the log opened (the video system).
  for (const std::string& line : platform::take_library_messages()) log.write(line + "\n");
  return true;
}

void log_line(const std::string& text) {
  log_file& log = engine_log();
  // The engine builds the module's paths with its own separators; the reader
  // of the log sees this system's.
  log.write(platform::display_path(text));
  // Whatever the caller built, the next line starts on a line of its own.
  if (!text.empty() && text.back() != '\n') log.write("\n");
}

int ruv_warning(const char* format, ...) {
  char message[kMessageBufferSize];
  std::va_list args;
  va_start(args, format);
  format_message(message, format, args);
  va_end(args);
  const platform::message_box_result result = platform::show_message_box(
      "RUV WARNING", message, platform::message_box_icon::error, platform::message_box_buttons::ok);
  return static_cast<int>(result);
}

void ruv_error(const char* format, ...) {
  char message[kMessageBufferSize];
  std::va_list args;
  va_start(args, format);
  format_message(message, format, args);
  va_end(args);
  if (t_fatal_note && !t_fatal_note->empty()) {
    // The note goes before the line ends a message may close with.
    const std::size_t used = std::strlen(message);
    std::size_t text_end = used;
    while (text_end > 0 && (message[text_end - 1] == '\n' || message[text_end - 1] == '\r')) --text_end;
    const std::string ending(message + text_end, used - text_end);
    std::snprintf(message + text_end, kMessageBufferSize - text_end, "%s%s", t_fatal_note->c_str(), ending.c_str());
  }
  // The engine's paths read with this system's separators, in the log as on
  // the screen.
  const std::string shown = platform::display_path(message);

  // The log must hold the message before anything else can go wrong.
  // A caught fatal error (a tool, a load that goes on) is followed by more
  // lines: each must start on its own.
  engine_log().write("ERROR: " + shown + " \n");

  // A caught fatal error carries the message as the engine wrote it.
  if (t_fatal_throws) throw fatal_error(message);

  if (g_exiting.exchange(true)) {
    // A fatal error while the process is already ending: exit may not run twice.
    std::fflush(stdout);
    std::_Exit(-1);
  }
  // Without a window the box is a line on standard error already: the reader
  // of a terminal sees the error once.
  const bool on_screen = platform::message_boxes_shown();
  platform::show_message_box("RUV ERROR", shown, platform::message_box_icon::error,
                             platform::message_box_buttons::ok);
  if (on_screen) std::printf("Error: %s\n", shown.c_str());
  std::fflush(stdout);
  // exit, not abort: the static objects' destructors run, and open streams are
  // flushed and closed.
  std::exit(-1);
}

scoped_fatal_note::scoped_fatal_note(std::string note) : note_(std::move(note)), previous_(t_fatal_note) {
  t_fatal_note = &note_;
}

scoped_fatal_note::~scoped_fatal_note() { t_fatal_note = previous_; }

scoped_fatal_throw::scoped_fatal_throw() : previous_(t_fatal_throws) { t_fatal_throws = true; }

scoped_fatal_throw::~scoped_fatal_throw() { t_fatal_throws = previous_; }

}  // namespace hm
