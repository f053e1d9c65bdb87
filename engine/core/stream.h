#pragma once
// The serialisation interface of every file the engine reads or writes in its own
// formats: resource files (binary and text twins), the module's text files,
// settings files, scene-object files and save games.
//
// A stream holds the whole file in a memory buffer. A reader loads the file in
// one piece when it is opened and then takes values from the buffer (a binary
// reader maps the file instead, where the system lets it, and takes them from
// the mapping with the same bounds); a writer
// appends values to the buffer and hands them to the file when it is flushed.
// Record code is written once against `stream` with paired write/read calls; the
// kind of stream decides the encoding, so the same code serves both forms.
//
// Binary form: little-endian values, no alignment, no padding, no type tags; the
// order of the calls is the format. A string is a 4-byte length followed by
// exactly that many characters, with no terminator.
//
// Text form: blank-separated tokens (a blank is any byte below 33); a token that
// starts with a double quote runs to the next double quote. Writes add no quotes.
//
// Reading past the end of the data, a length that does not fit the data, and a
// keyword mismatch under verify_next all end in the fatal routine (ruv_error),
// with the stream's name in the message.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/core/ruv_string.h"

namespace hm::platform {
class mapped_file;
class file_window;
}

namespace hm {

struct rotation;
struct frame;

class stream {
 public:
  stream() = default;
  virtual ~stream();
  stream(const stream&) = delete;
  stream& operator=(const stream&) = delete;

  // --- the shared operations (the kinds decide the encoding) -------------------------
  // Buffer length 0, read position 0 (a writer also forgets what it flushed).
  virtual stream& clear();
  // Read position 0.
  virtual stream& rewind();
  // A nested stream; see the kinds for the two forms.
  virtual stream& write_stream(const stream& other) = 0;
  virtual stream& write_float(float value) = 0;
  virtual stream& write_bool(bool value) = 0;
  virtual stream& write_u64(std::uint64_t value) = 0;
  virtual stream& write_i64(std::int64_t value) = 0;
  virtual stream& write_u32(std::uint32_t value) = 0;
  virtual stream& write_int(std::int32_t value) = 0;
  virtual stream& write_char(char value) = 0;
  // Text without its terminator; null writes as "".
  virtual stream& write_cstr(const char* text) = 0;
  virtual stream& write_string(const ruv_string& text) = 0;
  // Replaces the target's content with the nested stream's bytes.
  virtual stream& read_stream(stream& target) = 0;
  virtual stream& read_float(float& value) = 0;
  virtual stream& read_bool(bool& value) = 0;
  virtual stream& read_u32(std::uint32_t& value) = 0;
  virtual stream& read_u64(std::uint64_t& value) = 0;
  virtual stream& read_i64(std::int64_t& value) = 0;
  virtual stream& read_int(std::int32_t& value) = 0;
  virtual stream& read_char(char& value) = 0;
  // Replaces the target's text (or, with verify_next set in the text form, checks it).
  virtual stream& read_string(ruv_string& text) = 0;
  // True when the read position is at or past the buffer length.
  virtual bool at_end() const;
  // Arrays in one piece: in the binary form, when n bytes are left, the next n
  // bytes as they lie in the file, and the read position moves past them. Null
  // otherwise (the text form, writers, fewer bytes left) and nothing moves: the
  // caller then reads value by value and meets the usual errors where they lie.
  virtual const char* try_take_raw(std::size_t n);
  virtual stream& set_auto_flush(std::uint8_t on);
  virtual std::uint8_t get_auto_flush() const;
  // Hands unflushed bytes to the open file (writers only; no effect elsewhere).
  // Returns true on failure: the file took fewer bytes than were pending, or
  // could not be flushed. False when nothing was pending or no file is open.
  virtual bool flush();

  // --- files -----------------------------------------------------------------------------------
  // Writers: flushes and closes the file. The file is always closed. Returns 0 on
  // success, non-zero when the flush or the close failed, and 1 when no file was
  // open for writing (so closing twice gives 1 the second time).
  int close();

  // The unread part of the data (read position to the end).
  std::string_view unread() const;
  // The whole data: the mapped file while a reader holds one, else the buffer.
  // A reader streaming its file (binary_reader::open_sequential) first reads
  // the rest of it into the buffer, and holds it there from then on.
  std::string_view contents() const;
  // unread().size(), without a view of the bytes: a reader streaming its file
  // answers from the file's size, with nothing read in.
  std::size_t bytes_left() const;
  // Appends raw bytes to the buffer as they stand: no length, no blank, no flush
  // (a mapped file is first copied into the buffer, its read position kept).
  void append_raw(std::string_view bytes);

  // --- state (public: loaders set verify_next and read the name) -------------------------
  // The path given to the last open (or the name given to an in-memory open).
  ruv_string name;
  // Text form only: the next read_string checks the target's present content
  // against the token instead of replacing it ("format broken" on a difference).
  std::int32_t verify_next = 0;
  // Text form only: where the record being read begins (the offset its first
  // token is found from), as a table of records marks it (record_marks); -1
  // when no record is being read. A read that fails on a later line than the
  // record's first names the record's line: a record cut short runs on into
  // the next one, and is noticed only there.
  std::int32_t record_start = -1;
  // When set, every text write calls flush right after it.
  std::uint8_t auto_flush = 0;
  // Writers: count of buffer bytes already handed to the file.
  std::uint32_t flushed = 0;
  // The data; its read position is the stream's read position. A zero byte
  // always follows the data. While a binary reader holds its file mapped or
  // streams it, the buffer holds no bytes, only the read position (an offset
  // in the file), and contents() is the file.
  ruv_string buffer;
  std::FILE* file = nullptr;
  // 1 at construction and after close, 0 while a file is open without error
  // (readers: after a successful open).
  std::uint8_t failed = 1;
  // 1 between a successful writer open and close.
  std::uint8_t open_for_writing = 0;

 protected:
  // Bytes left between the read position and the end of the buffer.
  int remaining() const;
  // Ends the program with "Unexpected End of File while reading file: %s".
  [[noreturn]] void fail_end_of_file() const;
  // Copies n raw bytes from the read position and advances; fatal when fewer remain.
  void take_bytes(void* destination, int n);
  // Loads the buffer from a file or from memory for a reader.
  bool load_file(std::string_view path, bool text_mode);
  void load_memory(std::string_view stream_name, const void* data, std::size_t size, bool text_mode);
  // Maps a file for a binary reader (or, up to copy_limit bytes, copies it into
  // the process's kept block: see platform::mapped_file): true with the data in
  // place and the read position at 0; false, with nothing changed but the name,
  // when the file cannot be mapped.
  bool map_file(std::string_view path, std::size_t copy_limit = 0);
  // Opens a file for writing with the given standard open mode; 0 or -1.
  int open_for_write(std::string_view path, const char* mode);
  // The writers' flush: writes the bytes after `flushed`.
  bool write_pending();
  // Opens a file of up to size_limit bytes for a binary reader to stream from
  // front to back through a window (see platform::file_window): true with the
  // read position at 0; false, with nothing held, when it cannot be opened
  // that way.
  bool stream_file(std::string_view path, std::size_t size_limit);
  // The n bytes at the read position, side by side (n no more than are left);
  // null only when a streamed file was cut short since it was opened.
  const char* bytes_at_read_position(std::size_t n);
  // Lets go of a mapped or streamed file (the buffer is then the data again).
  void release_mapping();

 private:
  // The file a binary reader reads in place; null when the buffer holds the data.
  // (The deleter lives with the platform type, so this header need not.)
  struct mapping_release {
    void operator()(platform::mapped_file* mapping) const;
    void operator()(platform::file_window* window) const;
  };
  // The bytes of the data: the whole file, the buffer, or the file's size.
  std::size_t data_size() const;
  // Reads the rest of a streamed file into the buffer, which then holds the
  // whole of it, the read position kept.
  void read_in_window();
  std::unique_ptr<platform::mapped_file, mapping_release> mapping_;
  // The file a binary reader streams; null otherwise.
  std::unique_ptr<platform::file_window, mapping_release> window_;
};

// --- text form -------------------------------------------------------------------------------------
// Numbers are written as decimal tokens followed by one blank ("%f " for floats,
// so the text form keeps six decimals). Reads take one token each:
// - read_int / read_u32: a leading "-" negates; at most 15 characters after it are
//   taken; each adds (character - '0') to ten times the value so far, without a
//   check that it is a digit ("12x" reads as 12 * 10 + ('x' - '0')); the scan
//   stops at a byte of 128 and above.
// - read_i64 / read_u64: the same without a length limit, over 64 bits; only
//   read_i64 takes a sign.
// - read_float: the standard text-to-double conversion. read_bool, read_char: the
//   token as an integer (atoi); read_char keeps its low byte.
// Tokens are read whole, however long; nothing is cut.
// The number reads' one-pass scan of the common token, for a caller that walks
// a buffer holding a zero byte after its data: from p, blanks up to end, then
// an unquoted token of an optional '-' (only when with_sign) and one or more
// digits, ended by a blank or the end. The digits accumulate as the rules above
// do, the first digit_limit of them; a '-' negates in the unsigned arithmetic.
// Returns where the token ends, or null for any other token (which the general
// path then reads or reports).
inline const char* scan_plain_number(const char* at, const char* end, bool with_sign, int digit_limit,
                                     std::uint64_t& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  while (p < stop && *p < 33) ++p;
  if (p == stop) return nullptr;
  bool negative = false;
  if (with_sign && *p == '-') {
    negative = true;
    ++p;
  }
  // The zero byte after the data is neither a digit nor a token character, so
  // neither scan needs a bound.
  const unsigned char* const digits = p;
  std::uint64_t v = 0;
  for (; static_cast<unsigned>(*p - '0') < 10u; ++p) {
    if (p - digits < digit_limit) v = v * 10u + static_cast<std::uint64_t>(*p - '0');
  }
  if (p == digits || *p >= 33) return nullptr;
  value = negative ? 0u - v : v;
  return reinterpret_cast<const char*>(p);
}

// The float read's one-pass scan of its common token, on the same terms as
// scan_plain_number: from p, blanks up to end, then an unquoted token of an
// optional '-' and one to fifteen digits with at most one '.' among them,
// ended by a blank or the end. Such a decimal's digits as a whole number and
// its power of ten are both exact doubles, so one division rounds once, to
// the nearest double, as the full conversion does; a decimal with no digit
// but 0 after its point is its whole part, exact with no division at all.
// Returns where the token ends, or null for any other token (which the
// general path then reads).
inline const char* scan_plain_decimal(const char* at, const char* end, double& value) {
  static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  while (p < stop && *p < 33) ++p;
  if (p == stop) return nullptr;
  const bool negative = *p == '-';
  if (negative) ++p;
  // As in scan_plain_number, the zero byte after the data ends the scans.
  // The digits before the point and after it, each in a loop of its own; a
  // run too long to be such a decimal wraps here and is turned away below.
  std::uint64_t whole = 0;
  const unsigned char* const whole_digits = p;
  for (; static_cast<unsigned>(*p - '0') < 10u; ++p) whole = whole * 10u + static_cast<unsigned>(*p - '0');
  std::ptrdiff_t digit_count = p - whole_digits;
  std::uint64_t fraction = 0;
  std::ptrdiff_t after_point = 0;
  if (*p == '.') {
    const unsigned char* const fraction_digits = ++p;
    for (; static_cast<unsigned>(*p - '0') < 10u; ++p) fraction = fraction * 10u + static_cast<unsigned>(*p - '0');
    after_point = p - fraction_digits;
    digit_count += after_point;
  }
  if (digit_count == 0 || digit_count > 15 || *p >= 33) return nullptr;
  double magnitude = static_cast<double>(whole);
  if (fraction != 0) {
    const double scale = powers_of_ten[after_point];
    magnitude = static_cast<double>(whole * static_cast<std::uint64_t>(scale) + fraction) / scale;
  }
  value = negative ? -magnitude : magnitude;
  return reinterpret_cast<const char*>(p);
}

// Characters that read_int and read_u32 take after an optional sign.
inline constexpr int int_rule_characters = 15;

// What a quantity read (read_quantity) expects, in its error message.
inline constexpr const char* quantity_expected = "a whole number from -2147483648 to 2147483647";

// Marks the records of a table in a stream while they are read (see
// stream::record_start), and gives the mark it found back at the end, so that
// a table inside a record hands its record's mark back to the record.
class record_marks {
 public:
  explicit record_marks(stream& s) : stream_(s), outer_(s.record_start) {}
  ~record_marks() { stream_.record_start = outer_; }
  record_marks(const record_marks&) = delete;
  record_marks& operator=(const record_marks&) = delete;
  // The next record begins at the read position (or at `position`).
  void next() { stream_.record_start = std::max(stream_.buffer.read_position(), 0); }
  void next(int position) { stream_.record_start = position; }

 private:
  stream& stream_;
  std::int32_t outer_;
};

class text_stream : public stream {
 public:
  ~text_stream() override = default;

  // The nested stream in text form is "<length>", two blanks, then exactly that
  // many raw bytes: the length and the separator as the writer has always put
  // them, and a reader that skips exactly that separator, so a nested stream
  // reads back byte for byte (including leading blanks or quotes in its data).
  stream& write_stream(const stream& other) override;
  stream& write_float(float value) override;
  stream& write_bool(bool value) override;
  stream& write_u64(std::uint64_t value) override;
  stream& write_i64(std::int64_t value) override;
  stream& write_u32(std::uint32_t value) override;
  stream& write_int(std::int32_t value) override;
  stream& write_char(char value) override;
  stream& write_cstr(const char* text) override;
  stream& write_string(const ruv_string& text) override;
  stream& read_stream(stream& target) override;
  stream& read_float(float& value) override;
  stream& read_bool(bool& value) override;
  stream& read_u32(std::uint32_t& value) override;
  stream& read_u64(std::uint64_t& value) override;
  stream& read_i64(std::int64_t& value) override;
  stream& read_int(std::int32_t& value) override;
  stream& read_char(char& value) override;
  stream& read_string(ruv_string& text) override;
  // A quantity a module file gives (a troop's strength, the men of a stack):
  // a whole number that an int32 holds. Anything else, a number past that
  // range among it, is the fatal error naming the file and the line ("expected
  // a whole number from -2147483648 to 2147483647, found ..."), where read_int
  // would wrap it round into some other number.
  stream& read_quantity(std::int32_t& value);

 protected:
  // Appends text and flushes when auto_flush is set.
  void put_text(std::string_view text);
  // The next token, in place in the buffer (no copy: every number read takes
  // one); fatal at the end of the data.
  std::string_view next_token();
  // The next token, which must be a whole number: anything else is a fatal
  // error naming the file, the line, what was expected and what stood there.
  std::string_view next_number_token(const char* expected);
  [[noreturn]] void fail_not_a_number(std::string_view token, const char* expected) const;
  // scan_plain_number at the read position: true with the position past the
  // token; false with nothing moved.
  bool take_plain_number(bool with_sign, int digit_limit, std::uint64_t& value);
};

// text_stream::read_quantity for a text stream; read_int for a binary one,
// whose numbers hold exactly what was written.
void read_quantity(stream& s, std::int32_t& value);

// Reads a text file or text held in memory. Value writes have no effect;
// write_stream, write_char and write_cstr still append to the buffer.
class text_reader : public text_stream {
 public:
  ~text_reader() override = default;
  // Loads the whole file (a CR before an LF is dropped, as "r" does on the
  // systems the data comes from). False, with `failed` set, when it cannot be read.
  bool open(std::string_view path);
  // Takes text held in memory; `stream_name` names it in error messages.
  void open_memory(std::string_view stream_name, const void* data, std::size_t size);

  stream& write_float(float) override { return *this; }
  stream& write_bool(bool) override { return *this; }
  stream& write_u64(std::uint64_t) override { return *this; }
  stream& write_i64(std::int64_t) override { return *this; }
  stream& write_u32(std::uint32_t) override { return *this; }
  stream& write_int(std::int32_t) override { return *this; }
  stream& write_string(const ruv_string&) override { return *this; }
};

// Reads a run of numbers from a text reader with one cursor over its buffer: a
// record of many numbers (a statement block, a troop) costs less this way than
// with a read call per number, each finding the buffer and the position again.
// A token the plain scan does not take goes through the reader's own read, so
// every value and every error is the reader's. Nothing else may read from the
// reader while the cursor lives; it hands the position back as it ends.
class text_numbers {
 public:
  explicit text_numbers(text_reader& reader) : reader_(reader) { fetch(); }
  ~text_numbers() { commit(); }
  text_numbers(const text_numbers&) = delete;
  text_numbers& operator=(const text_numbers&) = delete;

  std::int32_t read_int() {
    std::uint64_t value = 0;
    if (scan(true, int_rule_characters, value)) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return slow_int();
  }
  std::uint32_t read_u32() {
    std::uint64_t value = 0;
    if (scan(true, int_rule_characters, value)) return static_cast<std::uint32_t>(value);
    return slow_u32();
  }
  std::int64_t read_i64() {
    std::uint64_t value = 0;
    if (scan(true, INT_MAX, value)) return static_cast<std::int64_t>(value);
    return slow_i64();
  }
  std::uint64_t read_u64() {
    std::uint64_t value = 0;
    if (scan(false, INT_MAX, value)) return value;
    return slow_u64();
  }
  // As text_stream::read_quantity.
  std::int32_t read_quantity() {
    std::uint64_t value = 0;
    // At most 15 digits are scanned, so the value is exact as an int64; one
    // past the int32's range goes to the reader's read, which says so.
    const char* const before = at_;
    if (scan(true, int_rule_characters, value)) {
      const auto signed_value = static_cast<std::int64_t>(value);
      if (signed_value >= INT32_MIN && signed_value <= INT32_MAX) return static_cast<std::int32_t>(signed_value);
      at_ = before;
    }
    return slow_quantity();
  }

  // Where the cursor stands in the reader's data (a record's start, for its
  // table's marks).
  int position() const { return text_ ? static_cast<int>(at_ - text_) : std::max(reader_.buffer.read_position(), 0); }

  // The reader the cursor reads (its name for an error message).
  const text_reader& reader() const { return reader_; }

  // Puts the reader's position where the cursor stands (before an error
  // message counts the lines up to it, and at the end).
  void commit() {
    if (text_) reader_.buffer.set_read_position(static_cast<int>(at_ - text_));
  }

 protected:
  void fetch() {
    text_ = reader_.buffer.data();
    end_ = text_ ? text_ + reader_.buffer.length() : nullptr;
    at_ = text_ ? text_ + std::max(reader_.buffer.read_position(), 0) : nullptr;
  }
  bool scan(bool with_sign, int digit_limit, std::uint64_t& value) {
    if (!text_ || at_ >= end_) return false;
    const char* next = scan_plain_number(at_, end_, with_sign, digit_limit, value);
    if (!next) return false;
    at_ = next;
    return true;
  }
  template <class Read>
  void slow(Read read) {
    commit();
    read();
    fetch();
  }

  text_reader& reader_;
  const char* text_ = nullptr;
  const char* end_ = nullptr;
  const char* at_ = nullptr;

 private:
  // The reader's own reads of what the plain scan does not take, out of
  // line, so that the plain path is small enough to be inlined where a
  // record reads its numbers.
  std::int32_t slow_int();
  std::uint32_t slow_u32();
  std::int64_t slow_i64();
  std::uint64_t slow_u64();
  std::int32_t slow_quantity();
};

// The buffered text-file writer. Value reads have no
// effect; read_stream and read_char still read. While a file is open, what a
// flush hands to it leaves the memory: contents() holds only what no file
// took yet (everything, while none is open).
class text_file_writer : public text_stream {
 public:
  ~text_file_writer() override;
  // Opens the file with a standard open mode ("w" for a new file, "a" to append).
  // 0 on success, -1 (with `failed` set) on failure.
  int open(std::string_view path, const char* mode = "w");
  bool flush() override;

  stream& read_float(float&) override { return *this; }
  stream& read_bool(bool&) override { return *this; }
  stream& read_u32(std::uint32_t&) override { return *this; }
  stream& read_u64(std::uint64_t&) override { return *this; }
  stream& read_i64(std::int64_t&) override { return *this; }
  stream& read_int(std::int32_t&) override { return *this; }
  stream& read_string(ruv_string&) override { return *this; }
};

// --- binary form ---------------------------------------------------------------------------------
class binary_stream : public stream {
 public:
  ~binary_stream() override = default;

  // The nested stream in binary form is the 4-byte length of the other stream's
  // unread part, then those bytes.
  stream& write_stream(const stream& other) override;
  stream& write_float(float value) override;
  stream& write_bool(bool value) override;
  stream& write_u64(std::uint64_t value) override;
  stream& write_i64(std::int64_t value) override;
  stream& write_u32(std::uint32_t value) override;
  stream& write_int(std::int32_t value) override;
  stream& write_char(char value) override;
  stream& write_cstr(const char* text) override;
  stream& write_string(const ruv_string& text) override;
  stream& read_stream(stream& target) override;
  stream& read_float(float& value) override;
  stream& read_bool(bool& value) override;
  stream& read_u32(std::uint32_t& value) override;
  stream& read_u64(std::uint64_t& value) override;
  stream& read_i64(std::int64_t& value) override;
  stream& read_int(std::int32_t& value) override;
  stream& read_char(char& value) override;
  stream& read_string(ruv_string& text) override;
  const char* try_take_raw(std::size_t n) override;

 protected:
  // A 4-byte length that must fit the bytes left; fatal otherwise. `what` names
  // the kind of value in the message.
  int read_length(const char* what);
};

// Reads a binary file or bytes held in memory. Value writes have no effect.
class binary_reader : public binary_stream {
 public:
  // Files up to this size are read into a block the process keeps from file
  // to file, larger ones mapped.
  static constexpr std::size_t copy_limit = std::size_t{16} << 20;

  ~binary_reader() override = default;
  // Reads a file of up to copy_limit bytes into the process's kept block
  // (mapping it when another reader holds the block) and maps a larger one
  // read-only; where that fails (a pipe, an empty file) copies it into the
  // buffer. False, with `failed` set, when it cannot be read.
  bool open(std::string_view path);
  // For a reader that takes the file from front to back (a resource file):
  // the file is read in a window at a time as the reads reach it, into a
  // room that stays in the processor's cache, rather than copied whole into
  // memory and read back from there, whatever its size. A mapping would save
  // the copy, but its pages cost a fault each where the system maps the
  // file's cache in small pages (a process refused large pages, a file whose
  // cache is not held in large ones): a large file loaded several times
  // slower than through the window. Every read and error is as after open();
  // contents() and unread() first read in the rest of a streamed file. Where
  // the file cannot be streamed (not a regular file, 2 GiB or more), open().
  bool open_sequential(std::string_view path);
  // Takes bytes held in memory; `stream_name` names them in error messages.
  void open_memory(std::string_view stream_name, const void* data, std::size_t size);

  stream& write_float(float) override { return *this; }
  stream& write_bool(bool) override { return *this; }
  stream& write_u64(std::uint64_t) override { return *this; }
  stream& write_i64(std::int64_t) override { return *this; }
  stream& write_u32(std::uint32_t) override { return *this; }
  stream& write_int(std::int32_t) override { return *this; }
  stream& write_string(const ruv_string&) override { return *this; }
};

// Writes a binary file. Value reads have no effect.
class binary_writer : public binary_stream {
 public:
  ~binary_writer() override;
  // Opens the file "wb". 0 on success, -1 (with `failed` set) on failure.
  int open(std::string_view path);
  bool flush() override;

  const char* try_take_raw(std::size_t) override { return nullptr; }
  stream& read_float(float&) override { return *this; }
  stream& read_bool(bool&) override { return *this; }
  stream& read_u32(std::uint32_t&) override { return *this; }
  stream& read_u64(std::uint64_t&) override { return *this; }
  stream& read_i64(std::int64_t&) override { return *this; }
  stream& read_int(std::int32_t&) override { return *this; }
  stream& read_string(ruv_string&) override { return *this; }
};

// --- frames ------------------------------------------------------------------------------------------
// A frame as 12 floats: the three axes s, f, u (each x, y, z), then the origin.
void write_frame(stream& s, const frame& value);
void read_frame(stream& s, frame& value);
// The rotation alone: the first nine floats of the frame form.
void write_rotation(stream& s, const rotation& value);
void read_rotation(stream& s, rotation& value);

// How many records of `record_size` bytes to make room for when a stream says
// `count` follow: the count, but no more than the bytes left could hold (each
// record takes at least two of them, a token and its blank) and never a room of
// more than sixteen times the bytes left (records of the module's text files
// take up to about ten times their text in memory). An honest count is met in one
// allocation; a lying one reaches the reader's end-of-file error instead of a
// giant allocation.
std::size_t record_room(const stream& s, std::int64_t count, std::size_t record_size);

// Asks the system to back a large block that was just allocated and is about
// to be filled from end to end (a record table made room for at once) with
// large pages where it can. In a fresh process every small page of a new
// block costs a fault on first touch, and a module's tables come to tens of
// megabytes: the faults, not the parsing, were most of a first load's time.
// Only a hint: small blocks and systems that refuse are left as they are.
void advise_large_pages(void* data, std::size_t bytes);

// A value of the binary form from its bytes (little-endian, as the binary
// streams' hosts are).
template <typename T>
T binary_value(const char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Length in bytes of an open file; the file position is left where it was.
long get_file_length(std::FILE* file);

}  // namespace hm
