#pragma once
// A statement block filled by hand with operations, in place of one read from
// a module's scripts.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "script/program/operation.h"

namespace hm::test {

inline void set_operations(statement_block& block, std::initializer_list<single_operation> ops) {
  std::vector<operation> list;
  std::vector<std::int64_t> params;
  list.reserve(ops.size());
  for (const single_operation& op : ops) {
    const int count = std::clamp(op.param_count, 0, max_operation_params);
    list.push_back({op.opcode_word, count, static_cast<std::int32_t>(params.size()), -1});
    params.insert(params.end(), op.params, op.params + count);
  }
  block.operations.assign(list, params);
  block.jumps_resolved = false;
}

}  // namespace hm::test
