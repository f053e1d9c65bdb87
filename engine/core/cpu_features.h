#pragma once
// What the processor running the program offers beyond the x86-64 baseline
// the build targets, asked once: the few kernels with 256-bit paths choose
// them here, and run the baseline's four lanes elsewhere.

namespace hm {

inline bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

}  // namespace hm
