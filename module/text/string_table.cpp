#include "module/text/string_table.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_text.h"

namespace hm {

string_table g_string_table;

namespace {

// The texts of one table share the chunks of one writer, and one cursor reads
// the whole table.
void load_strings(text_reader& reader, std::vector<module_string>& table, const char* what) {
  record_text_writer texts;
  text_cursor in(reader);
  load_record_table(in, table, what, [&](module_string& record, text_cursor& from) {
    record.id = from.read_text(texts);
    record.text = from.read_spaced_text(texts);
  });
}

}  // namespace

void load_module_strings(string_table& table, text_reader& reader) {
  load_strings(reader, table.module_strings, "strings");
}

void load_quick_strings(string_table& table, text_reader& reader) {
  load_strings(reader, table.quick_strings, "quick strings");
}

}  // namespace hm
