#include "engine/core/stream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

#include <sys/mman.h>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/read_place.h"
#include "platform/fs.h"

namespace hm {

stream::~stream() {
  // The writers close (and flush) in their own destructors; this only makes sure
  // no handle outlives the stream.
  if (file) std::fclose(file);
  file = nullptr;
}

stream& stream::clear() {
  release_mapping();
  buffer.clear();
  buffer.set_read_position(0);
  flushed = 0;
  return *this;
}

stream& stream::rewind() {
  buffer.rewind();
  return *this;
}

bool stream::at_end() const { return buffer.read_position() >= static_cast<int>(data_size()); }

const char* stream::try_take_raw(std::size_t) { return nullptr; }

stream& stream::set_auto_flush(std::uint8_t on) {
  auto_flush = on;
  return *this;
}

std::uint8_t stream::get_auto_flush() const { return auto_flush; }

bool stream::flush() { return false; }

int stream::close() {
  if (!open_for_writing) return 1;
  const bool flush_failed = flush();
  const int close_result = file ? std::fclose(file) : 0;
  file = nullptr;
  failed = 1;
  open_for_writing = 0;
  if (flush_failed) return 1;
  return close_result == 0 ? 0 : -1;
}

std::size_t stream::data_size() const {
  if (window_) return window_->size();
  if (mapping_) return mapping_->size();
  return static_cast<std::size_t>(buffer.length());
}

std::string_view stream::contents() const {
  // A view of the whole is asked of a stream that reads its file a window at
  // a time only by callers other than the record readers it serves (streams
  // are never made const objects): the rest of the file is read in for them.
  if (window_) const_cast<stream*>(this)->read_in_window();
  if (mapping_) return std::string_view(mapping_->data(), mapping_->size());
  return buffer.view();
}

std::size_t stream::bytes_left() const {
  const std::size_t length = data_size();
  const int position = buffer.read_position();
  if (position <= 0) return length;
  return static_cast<std::size_t>(position) >= length ? 0 : length - static_cast<std::size_t>(position);
}

std::string_view stream::unread() const {
  const std::string_view data = contents();
  const int position = buffer.read_position();
  if (position <= 0) return data;
  if (static_cast<std::size_t>(position) >= data.size()) return {};
  return data.substr(static_cast<std::size_t>(position));
}

void stream::append_raw(std::string_view bytes) {
  if (bytes.empty()) return;
  if (window_) read_in_window();
  if (mapping_) {
    const int position = buffer.read_position();
    const std::string_view file = contents();
    buffer.assign_chars(file.data(), static_cast<int>(file.size()));
    buffer.set_read_position(position);
    release_mapping();
  }
  buffer.append_chars(bytes.data(), static_cast<int>(bytes.size()));
}

int stream::remaining() const { return static_cast<int>(bytes_left()); }

void stream::fail_end_of_file() const {
  // A text file cut short names the line it ran out on.
  const int line = read_line(*this);
  // A record that began on an earlier line and ran out here is cut short
  // somewhere from its first line on, which may be well above the last.
  const marked_record record = find_marked_record(*this);
  if (line > 0 && record.line > 0 && record.line < line) {
    const std::string named = record.name.empty() ? std::string() : " \"" + record.name + "\"";
    ruv_error("Unexpected End of File while reading file: %s, line %d (the record%s from line %d is cut short)",
              name.c_str(), line, named.c_str(), record.line);
  }
  if (line > 0) ruv_error("Unexpected End of File while reading file: %s, line %d", name.c_str(), line);
  ruv_error("Unexpected End of File while reading file: %s", name.c_str());
}

void stream::take_bytes(void* destination, int n) {
  if (n < 0 || n > remaining()) fail_end_of_file();
  if (!mapping_ && !window_) {
    if (!buffer.read_bytes(destination, n)) fail_end_of_file();
    return;
  }
  const int position = buffer.read_position() < 0 ? 0 : buffer.read_position();
  if (n > 0) {
    const char* bytes = bytes_at_read_position(static_cast<std::size_t>(n));
    if (!bytes) fail_end_of_file();
    std::memcpy(destination, bytes, static_cast<std::size_t>(n));
  }
  buffer.set_read_position(position + n);
}

const char* stream::bytes_at_read_position(std::size_t n) {
  const int position = buffer.read_position() < 0 ? 0 : buffer.read_position();
  if (window_) return window_->view(static_cast<std::size_t>(position), n);
  if (mapping_) return mapping_->data() + position;
  return buffer.c_str() + position;
}

void stream::mapping_release::operator()(platform::mapped_file* mapping) const { delete mapping; }

void stream::mapping_release::operator()(platform::file_window* window) const { delete window; }

void stream::release_mapping() {
  mapping_.reset();
  window_.reset();
}

void stream::read_in_window() {
  const int position = buffer.read_position();
  const std::unique_ptr<platform::file_window, mapping_release> window = std::move(window_);
  buffer.clear();
  buffer.reserve_keep(static_cast<int>(window->size()));
  // A file cut short since it was opened gives the bytes it still has, and
  // one that can no longer be read none: the reads then meet the end there.
  const std::optional<std::size_t> got = window->read_whole(buffer.data());
  buffer.set_length(got ? static_cast<int>(*got) : 0);
  buffer.set_read_position(position);
}

bool stream::stream_file(std::string_view path, std::size_t size_limit) {
  name.assign_chars(path.data(), static_cast<int>(path.size()));
  // The window held before goes first: the new one takes the kept room.
  release_mapping();
  std::unique_ptr<platform::file_window, mapping_release> window(new platform::file_window);
  // The read position is an int, as for a mapped file.
  if (!window->open(path, std::min(size_limit, static_cast<std::size_t>(INT_MAX) - 1))) return false;
  window_ = std::move(window);
  buffer.clear();
  buffer.set_read_position(0);
  flushed = 0;
  failed = 0;
  return true;
}

bool stream::map_file(std::string_view path, std::size_t copy_limit) {
  name.assign_chars(path.data(), static_cast<int>(path.size()));
  std::unique_ptr<platform::mapped_file, mapping_release> mapping(new platform::mapped_file);
  // The read position is an int: the data must stay below 2 GiB, as a copied
  // file's must.
  if (!mapping->open(path, static_cast<std::size_t>(INT_MAX) - 1, copy_limit)) return false;
  window_.reset();
  mapping_ = std::move(mapping);
  buffer.clear();
  buffer.set_read_position(0);
  flushed = 0;
  failed = 0;
  return true;
}

bool stream::load_file(std::string_view path, bool text_mode) {
  release_mapping();
  name.assign_chars(path.data(), static_cast<int>(path.size()));
  std::FILE* in = platform::open_file(path, "rb");
  if (!in) {
    failed = 1;
    return false;
  }
  buffer.clear();
  // The bytes go straight into the buffer: one allocation of the file's size for
  // a regular file, the line ends fixed in place.
  const std::optional<std::size_t> length =
      platform::read_open_file(in, text_mode, [this](std::size_t needed, std::size_t kept) -> char* {
        // The buffer's length is an int: a file of 2 GiB or more cannot be held.
        if (needed >= static_cast<std::size_t>(INT_MAX)) return nullptr;
        buffer.set_length(static_cast<int>(kept));
        buffer.reserve_keep(static_cast<int>(needed));
        return buffer.data();
      });
  std::fclose(in);
  if (!length) {
    buffer.clear();
    failed = 1;
    return false;
  }
  buffer.set_length(static_cast<int>(*length));
  buffer.set_read_position(0);
  failed = 0;
  return true;
}

void stream::load_memory(std::string_view stream_name, const void* data, std::size_t size, bool text_mode) {
  name.assign_chars(stream_name.data(), static_cast<int>(stream_name.size()));
  if (size >= static_cast<std::size_t>(INT_MAX)) ruv_error("Data too large for a stream: %s", name.c_str());
  buffer.assign_chars(static_cast<const char*>(data), static_cast<int>(size));
  // Only now: the bytes given may lie in the mapped file.
  release_mapping();
  // The same line-end rule as a text file read from disk: a CR before an LF goes.
  if (text_mode && size) {
    buffer.set_length(static_cast<int>(platform::drop_cr_before_lf(buffer.data(), size)));
  }
  failed = 0;
}

int stream::open_for_write(std::string_view path, const char* mode) {
  // A writer opened again first finishes the file it had.
  if (open_for_writing) close();
  name.assign_chars(path.data(), static_cast<int>(path.size()));
  open_for_writing = 0;
  file = platform::open_file(path, mode);
  if (!file) {
    failed = 1;
    return -1;
  }
  failed = 0;
  open_for_writing = 1;
  return 0;
}

bool stream::write_pending() {
  if (!file) return false;
  const std::uint32_t length = static_cast<std::uint32_t>(buffer.length());
  if (flushed >= length) return false;
  const std::size_t pending = length - flushed;
  const std::size_t written = std::fwrite(buffer.c_str() + flushed, 1, pending, file);
  const bool flush_failed = std::fflush(file) != 0;
  flushed = length;
  return written < pending || flush_failed;
}

// --- readers and writers -------------------------------------------------------------------------

bool text_reader::open(std::string_view path) { return load_file(path, true); }

void text_reader::open_memory(std::string_view stream_name, const void* data, std::size_t size) {
  load_memory(stream_name, data, size, true);
}

text_file_writer::~text_file_writer() { close(); }

int text_file_writer::open(std::string_view path, const char* mode) { return open_for_write(path, mode); }

bool text_file_writer::flush() {
  const bool failed_write = write_pending();
  // What the file took is not kept in memory as well: a writer kept open for
  // long would otherwise hold every line twice, and grow for as long as it is
  // open. A write that failed keeps its bytes.
  if (file && !failed_write) {
    buffer.clear();
    buffer.set_read_position(0);
    flushed = 0;
  }
  return failed_write;
}

bool binary_reader::open(std::string_view path) { return map_file(path, copy_limit) || load_file(path, false); }

bool binary_reader::open_sequential(std::string_view path) {
  // The read position is an int: stream_file holds the file below 2 GiB.
  return stream_file(path, SIZE_MAX) || open(path);
}

void binary_reader::open_memory(std::string_view stream_name, const void* data, std::size_t size) {
  load_memory(stream_name, data, size, false);
}

binary_writer::~binary_writer() { close(); }

int binary_writer::open(std::string_view path) { return open_for_write(path, "wb"); }

bool binary_writer::flush() { return write_pending(); }

// --- frames ------------------------------------------------------------------------------------------

namespace {
void write_vec3(stream& s, const vec3& v) { s.write_float(v.x).write_float(v.y).write_float(v.z); }
void read_vec3(stream& s, vec3& v) { s.read_float(v.x).read_float(v.y).read_float(v.z); }
}  // namespace

void write_rotation(stream& s, const rotation& value) {
  write_vec3(s, value.s);
  write_vec3(s, value.f);
  write_vec3(s, value.u);
}

void read_rotation(stream& s, rotation& value) {
  read_vec3(s, value.s);
  read_vec3(s, value.f);
  read_vec3(s, value.u);
}

void write_frame(stream& s, const frame& value) {
  write_rotation(s, value.rot);
  write_vec3(s, value.origin);
}

void read_frame(stream& s, frame& value) {
  read_rotation(s, value.rot);
  read_vec3(s, value.origin);
}

// --- files -------------------------------------------------------------------------------------------

std::size_t record_room(const stream& s, std::int64_t count, std::size_t record_size) {
  if (count <= 0) return 0;
  const std::size_t left = s.bytes_left();
  const std::size_t bytes_per_record = std::max<std::size_t>(2, record_size / 16);
  return std::min(static_cast<std::size_t>(count), left / bytes_per_record);
}

void advise_large_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
  if (!data || bytes < 2 * large_page) return;
  // Only whole large pages inside the block: the hint must not reach memory
  // the block does not own.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t last = (begin + bytes) & ~(large_page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

long get_file_length(std::FILE* file) {
  if (!file) return 0;
  const long position = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::fseek(file, position, SEEK_SET);
  return length;
}

}  // namespace hm
