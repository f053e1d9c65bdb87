#include "engine/resource/records/record_count.h"

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/core/stream.h"

namespace hm {

namespace {

int bytes_left(const stream& s) { return static_cast<int>(s.bytes_left()); }

}  // namespace

void check_record_count(stream& s, int count, int min_values_per_item, const char* what, const ruv_string& owner) {
  // Every value takes at least one byte in both forms, so a count larger than
  // the bytes left divided by the values per item cannot be honest.
  long long most = min_values_per_item > 0 ? bytes_left(s) / min_values_per_item : bytes_left(s);
  if (count < 0 || count > most) {
    ruv_error("Bad count %d of %s in %s of file %s", count, what, owner.empty() ? "a record" : owner.c_str(),
              file_and_line(s).c_str());
  }
}

}  // namespace hm
