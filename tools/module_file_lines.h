#pragma once
// The lines of a module's files, for the module checker's findings: read as
// the loaders read them (a carriage return before a line feed dropped), so
// that a loader's offsets fall where they fell.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/stream.h"
#include "module/base/module_paths.h"

namespace hm::tools {

class file_lines {
 public:
  // The line of the first token at or after `offset` of the file.
  int line_at(const std::string& path, int offset) {
    const std::string& t = text(path);
    std::size_t at = std::min(static_cast<std::size_t>(std::max(offset, 0)), t.size());
    while (at < t.size() && static_cast<unsigned char>(t[at]) < 33) ++at;
    return 1 + static_cast<int>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }
  // The first line of the module's file whose first token is the record's
  // identifier (or, with `anywhere`, that holds it as any of its tokens: a
  // party of parties.txt has numbers before its id); 0 when none does.
  int line_of_record(const char* file, std::string_view id, bool anywhere = false) {
    const std::string& t = text(module_file_path(file));
    int line = 1;
    for (std::size_t start = 0; start < t.size(); ++line) {
      std::size_t end = t.find('\n', start);
      if (end == std::string::npos) end = t.size();
      for (std::size_t first = start; first < end;) {
        while (first < end && static_cast<unsigned char>(t[first]) < 33) ++first;
        std::size_t last = first;
        while (last < end && static_cast<unsigned char>(t[last]) >= 33) ++last;
        if (!id.empty() && std::string_view(t).substr(first, last - first) == id) return line;
        if (!anywhere) break;
        first = last;
      }
      start = end + 1;
    }
    return 0;
  }

 private:
  const std::string& text(const std::string& path) {
    auto found = texts_.find(path);
    if (found != texts_.end()) return found->second;
    text_reader reader;
    std::string t;
    if (reader.open(path)) t = std::string(reader.buffer.view());
    return texts_.emplace(path, std::move(t)).first->second;
  }
  std::map<std::string, std::string> texts_;
};

}  // namespace hm::tools
