#pragma once
// The check every record reader makes on a count before it reserves room for
// that many items.
#include "engine/core/ruv_string.h"

namespace hm {

class stream;

// Rejects a count that is negative or larger than the bytes left in the stream
// could hold (at least one byte per value): fatal
// "Bad count %d of %s in %s of file %s" (with ", line <n>" after the file for a
// text stream). `owner` names the record (may be empty).
void check_record_count(stream& s, int count, int min_values_per_item, const char* what,
                        const ruv_string& owner);

}  // namespace hm
