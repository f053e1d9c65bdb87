#pragma once
// Helpers shared by the loaders of the module's text files: the three-token
// header, record counts, texts whose underscores stand for blanks, the names
// given to statement blocks for error reports, and the common table load.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/core/text/record_text.h"
#include "engine/core/ruv_string.h"
#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "script/host/record_data.h"

namespace hm {

// Reads and drops the header's two words; returns its version.
std::int32_t read_module_header(text_reader& reader);

// Reads a record count. A negative count is a broken file: fatal "Bad count %d
// of <what> in <owner> of file <path>, line <n>" (owner: the record the list
// belongs to, "a record" when null; the line of the count).
std::int32_t read_record_count(text_reader& reader, const char* what, const char* owner = nullptr);
// The same through a cursor over the reader.
std::int32_t read_record_count(text_cursor& in, const char* what, const char* owner = nullptr);

// Reads a word and turns every '_' into a blank.
void read_spaced_string(text_reader& reader, ruv_string& text);

// A word, and a word with its underscores read as blanks, written straight
// from the reader's buffer into the writer's chunk. Where the buffer cannot
// hand the token over (a keyword check, the end of the data) the reader's own
// read goes through `scratch`, its checks and errors included.
record_text read_record_text(text_reader& reader, record_text_writer& texts, ruv_string& scratch);
record_text read_spaced_record_text(text_reader& reader, record_text_writer& texts, ruv_string& scratch);

// printf-style formatting into a string of any length (block names are built
// from identifiers of any length).
ruv_string format_name(const char* format, ...) __attribute__((format(printf, 1, 2)));
// head then tail, in one allocation: the record loaders name every record's
// triggers this way, and a formatted print per record cost more than the
// record's own reading.
ruv_string joined_name(std::string_view head, const ruv_string& tail);

// The parts one after another, in one allocation of the whole length. The
// names every loaded statement block gets are built with it: a printf pass per
// block cost more than reading the block.
ruv_string joined_name(std::initializer_list<std::string_view> parts);

// The bytes a record may come to hold: its own, and the notes module code may
// write on it (made at the first write, so not in the record's own size). The
// room a table takes for a count is bounded by the bytes left through it.
template <class Record>
constexpr std::size_t record_footprint() {
  if constexpr (requires(const Record& r) { r.script_data; }) {
    return sizeof(Record) + script_record_data::made_bytes;
  } else {
    return sizeof(Record);
  }
}

// Drops the list's old records and reads count new ones, each constructed
// empty in its place and then filled by read_record(record, reader). Room for
// the count is made at once, as far as the bytes left could hold it
// (record_room), so a broken file's huge count ends at the reader's
// end-of-file error rather than in one giant allocation.
template <class Record, class Allocator, class ReadRecord>
void read_records(text_reader& reader, std::vector<Record, Allocator>& list, std::int32_t count, ReadRecord read_record) {
  list.clear();
  list.shrink_to_fit();
  list.reserve(record_room(reader, count, record_footprint<Record>()));
  advise_large_pages(list.data(), list.capacity() * sizeof(Record));
  record_marks marks(reader);
  for (std::int32_t i = 0; i < count; ++i) {
    marks.next();
    list.emplace_back();
    read_record(list.back(), reader);
  }
}

// The same through a cursor over the reader: read_record(record, in) reads
// each record, and the cursor lives from record to record.
template <class Record, class Allocator, class ReadRecord>
void read_records(text_cursor& in, std::vector<Record, Allocator>& list, std::int32_t count, ReadRecord read_record) {
  list.clear();
  list.shrink_to_fit();
  in.commit();
  list.reserve(record_room(in.reader(), count, record_footprint<Record>()));
  advise_large_pages(list.data(), list.capacity() * sizeof(Record));
  // The cursor reads the reader's data; the marks go on the reader, where its
  // errors are told.
  record_marks marks(const_cast<text_reader&>(in.reader()));
  for (std::int32_t i = 0; i < count; ++i) {
    marks.next(in.position());
    list.emplace_back();
    read_record(list.back(), in);
  }
}

// The common table load: the count, then read_records.
template <class Record, class ReadRecord>
void load_record_table(text_reader& reader, std::vector<Record>& table, const char* what, ReadRecord read_record) {
  read_records(reader, table, read_record_count(reader, what), read_record);
}
template <class Record, class ReadRecord>
void load_record_table(text_cursor& in, std::vector<Record>& table, const char* what, ReadRecord read_record) {
  read_records(in, table, read_record_count(in, what), read_record);
}

}  // namespace hm
