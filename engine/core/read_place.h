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

}  // namespace hm
