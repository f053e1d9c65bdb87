#pragma once
// How the process's heap treats memory the program gives back. Loading builds
// millions of small records (names, operations, mesh arrays) and frees them
// all when a module or a resource file is loaded again. By default the C
// library hands the freed top of the heap back to the system once it exceeds
// twice the largest block it ever mapped apart (so the threshold moves with
// what ran before), and every following load touches its memory afresh, a
// page fault per page: a load past that size cost up to twenty times one just
// under it. With this policy the heap keeps what a load gives back for the
// next one, so a load's cost grows with its bytes alone.

namespace hm {

// Keeps up to `heap_kept_bytes` of freed memory at the top of the heap, and
// serves blocks of up to `heap_block_limit` bytes (the library's own limit)
// from the heap rather than from mappings of their own, which are returned
// (and faulted in again) block by block. Call once at start, before the first
// load. Returns false when the library refused a setting (nothing else
// changes then; loads still work).
bool keep_freed_memory_for_loads();

inline constexpr long heap_kept_bytes = 512L << 20;
inline constexpr long heap_block_limit = 32L << 20;

// Marks the next `heap_large_page_bytes` of the heap for large pages where the
// system offers them. A load fills fresh heap from end to end, and in a fresh
// process every small page of it costs a fault on first touch: the faults, not
// the parsing, were most of a first load's time (a large page takes one fault
// for five hundred small ones). Only address space is taken: memory still
// comes as it is touched. Call once at start, after keep_freed_memory_for_loads
// (which keeps the stretch in the heap once it is given back). Returns false
// when the heap could not be grown or the system refused the hint (loads
// still work, on small pages).
bool back_heap_with_large_pages();

inline constexpr long heap_large_page_bytes = 256L << 20;

}  // namespace hm
