#pragma once
// Module strings (strings.txt, operand tag 3) and quick strings
// (quick_strings.txt, operand tag 22): identifiers with texts whose underscores
// stand for blanks. The texts of a table lie side by side in shared chunks
// (record_text): a module holds thousands of them, and an allocation and a
// free each cost more than reading them.
#include <vector>

#include "engine/core/text/record_text.h"
#include "engine/core/ruv_string.h"

namespace hm {

class text_reader;

struct module_string {
  // User-provided, so a record made in a table (emplace_back) starts from its
  // members' initializers without first zero-filling it.
  module_string() {}
  module_string(const ruv_string& key, const ruv_string& value) : id(key), text(value) {}

  record_text id;
  record_text text;
};

struct string_table {
  std::vector<module_string> module_strings;
  std::vector<module_string> quick_strings;

  int module_string_count() const { return static_cast<int>(module_strings.size()); }
  int quick_string_count() const { return static_cast<int>(quick_strings.size()); }
};

extern string_table g_string_table;

// strings.txt after its header (read by the caller): count, records.
void load_module_strings(string_table& table, text_reader& reader);
// quick_strings.txt, which has no header: count, records.
void load_quick_strings(string_table& table, text_reader& reader);

}  // namespace hm
