#pragma once
// Finding where a token ends: the first blank (a byte below 33; bytes of 128
// and above belong to tokens) at or after a point. The module's texts are the
// longest tokens of their files, and scanned a byte at a time they cost more
// than the rest of their reading, so the scan looks at sixteen bytes at once
// and reads nothing past the end it is given.
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hm {

// The first byte below 33 in [p, end), or end when there is none.
inline const char* find_blank(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i highest_blank = _mm_set1_epi8(32);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A byte is a blank when the unsigned minimum of it and 32 is itself.
    const int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_blank), bytes));
    if (blanks != 0) return p + __builtin_ctz(static_cast<unsigned>(blanks));
    p += 16;
  }
#endif
  while (p < end && static_cast<unsigned char>(*p) >= 33) ++p;
  return p;
}

}  // namespace hm
