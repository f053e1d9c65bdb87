#include "module/text/string_table.h"

#include "engine/core/stream.h"
#include "module/base/module_text.h"

namespace hm {

string_table g_string_table;

namespace {

// The texts of one table share the chunks of one writer; the scratch string
// serves only the reader's own read, where it must decide (a keyword check,
// the end of the data).
void load_strings(text_reader& reader, std::vector<module_string>& table, const char* what) {
  record_text_writer texts;
  ruv_string scratch;
  load_record_table(reader, table, what, [&](module_string& record, text_reader& in) {
    record.id = read_record_text(in, texts, scratch);
    record.text = read_spaced_record_text(in, texts, scratch);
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
