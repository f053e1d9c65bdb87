/*
 * Maps type ids to their stored names, and checks counts read from a stream before callers size
 * storage from them.
 */
#include "engine/collision/body_part.h"

#include <iterator>

#include "engine/collision/body_part_io.h"
#include "engine/core/log.h"

namespace hm {

namespace {

// Indexed by body_part_type_id, so the order follows the enum: id 3 gives composite_body.
constexpr const char* type_names[] = {"sphere", "capsule", "face", "composite_body", "manifold"};

}  // namespace

vec3 body_part::get_bounding_min() const { return vec3(0.0f, 0.0f, 0.0f); }
vec3 body_part::get_bounding_max() const { return vec3(0.0f, 0.0f, 0.0f); }

const char* body_part_type_name(int type_id) {
  // Returning null past the end also ends the name search in create_body_part.
  if (type_id < 0 || type_id >= static_cast<int>(std::size(type_names))) return nullptr;
  return type_names[type_id];
}

namespace body_io {

void fail_record(const stream& s, const char* what, std::int64_t value) {
  ruv_error("bad body part record in %s: %s %lld", s.name.c_str(), what, static_cast<long long>(value));
}

std::int32_t read_count(stream& s, const char* what, std::int32_t max_count, int min_bytes_per_item) {
  std::int32_t count = 0;
  s.read_int(count);
  if (count < 0 || count > max_count) fail_record(s, what, count);
  // Widened to 64 bits so the product cannot overflow; 1000 items at 5 bytes each need 5000 bytes
  // left.
  if (min_bytes_per_item > 0 &&
      static_cast<std::int64_t>(count) * min_bytes_per_item > static_cast<std::int64_t>(s.bytes_left())) {
    fail_record(s, what, count);
  }
  return count;
}

}  // namespace body_io

}  // namespace hm
