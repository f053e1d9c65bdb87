#pragma once
// Where a loader's reading stands, for its error messages: the file and the
// line of the last token read. Counted only when asked, so that reading a
// good file pays nothing for it.
#include <string>

namespace hm {

class stream;

// The line of the last token a text stream read (1 for the first line); 0
// for a binary stream, which has no lines.
int read_line(const stream& s);

// " (<file>, line <n>)" for a text stream, the file as it was opened (the log
// and the screen show it with this system's separators); "" for a binary
// stream.
std::string read_place(const stream& s);

// "<file>, line <n>" for a text stream, "<file>" for a binary one: the place
// inside messages that already say "of file ...".
std::string file_and_line(const stream& s);

// The record a table of records is reading in a text stream (its mark, see
// stream::record_start): the line of its first token, and that token when it
// is a word (the record's id); line 0 when no record is marked.
struct marked_record {
  int line = 0;
  std::string name;
};
marked_record find_marked_record(const stream& s);

}  // namespace hm
