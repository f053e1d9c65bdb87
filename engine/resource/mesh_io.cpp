// The mesh record of resource files, read and written field by field in the
// same order.
#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/cpu_features.h"
#include "engine/core/log.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/record_count.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/records/shader_record.h"
#include "engine/core/stream.h"

namespace hm {

namespace {

void read_xyz(stream& s, vec3& v) { s.read_float(v.x).read_float(v.y).read_float(v.z); }
void write_xyz(stream& s, const vec3& v) { s.write_float(v.x).write_float(v.y).write_float(v.z); }

// The fewest values each item of a list takes in the record.
constexpr int point_values = 3;
constexpr int bone_list_values = 2;
constexpr int bone_weight_values = 2;
constexpr int key_values = 3;
constexpr int vertex_values = 9;
constexpr int face_values = 3;

bool in_range(std::int32_t index, std::size_t count) {
  return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Items decoded from the consecutive records of raw bytes, one per step: a
// vector assigned from a range of them is allocated once at its exact size
// and each item is built in its place, with no default item written first.
// A decode that takes (bytes, index) is also told the record's index.
template <class Item, class Decode>
class decoding_iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Item;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Item;

  decoding_iterator(const char* at, std::size_t index, std::size_t record_bytes, Decode decode)
      : at_(at), index_(index), record_bytes_(record_bytes), decode_(decode) {}
  Item operator*() const {
    if constexpr (std::is_invocable_v<const Decode&, const char*, std::size_t>) {
      return decode_(at_, index_);
    } else {
      return decode_(at_);
    }
  }
  decoding_iterator& operator++() {
    at_ += record_bytes_;
    ++index_;
    return *this;
  }
  decoding_iterator operator++(int) {
    decoding_iterator before = *this;
    ++*this;
    return before;
  }
  decoding_iterator& operator--() {
    at_ -= record_bytes_;
    --index_;
    return *this;
  }
  decoding_iterator& operator+=(difference_type n) {
    at_ += n * static_cast<difference_type>(record_bytes_);
    index_ += static_cast<std::size_t>(n);
    return *this;
  }
  difference_type operator-(const decoding_iterator& o) const {
    return (at_ - o.at_) / static_cast<difference_type>(record_bytes_);
  }
  bool operator==(const decoding_iterator& o) const { return at_ == o.at_; }
  bool operator!=(const decoding_iterator& o) const { return at_ != o.at_; }

 private:
  const char* at_;
  std::size_t index_;
  std::size_t record_bytes_;
  Decode decode_;
};

// Items that are the file's bytes as they lie: a bone weight's point and
// weight, a face's three vertices (little-endian, as the host).
template <class Item>
constexpr bool lies_as_in_file = false;
template <>
constexpr bool lies_as_in_file<bone_weight> = true;
template <>
constexpr bool lies_as_in_file<mesh_face> = true;
static_assert(sizeof(mesh_face) == 12 && std::is_trivially_copyable_v<mesh_face> &&
              std::is_trivially_default_constructible_v<mesh_face>);
static_assert(sizeof(bone_weight) == 8 && offsetof(bone_weight, weight) == 4 &&
              std::is_trivially_copyable_v<bone_weight>);

// Reads `count` items of `values` 4-byte values each. In the binary form the
// whole array's bytes are taken at once (one bounds check for the array), the
// vector is assigned the items decoded from them (or, for items that lie as in
// the file, the bytes themselves), and check(item, index) runs
// over the items in order afterwards; otherwise (the text form, or too few
// bytes left) item by item through the stream, which reports the end of the
// data where it lies, each item checked as it is read. A bad index is
// reported for the same item either way. The count was checked against the
// bytes left before (check_record_count), so the vector's one allocation is
// never sized by a count alone.
//
// all_pass(items), when given, says at once that every item would pass its
// check; the items are then not checked one by one. prepare(bytes), when
// given, runs over the array's bytes before the items are decoded (work that
// goes faster over the whole array than item by item).
template <class Item, class Alloc, class Decode, class FromStream, class Check, class AllPass, class Prepare>
void read_array(stream& s, std::vector<Item, Alloc>& items, std::size_t count, std::size_t values, Decode decode,
                FromStream from_stream, Check check, AllPass all_pass, Prepare prepare) {
  const std::size_t record_bytes = values * 4;
  if (const char* bytes = s.try_take_raw(count * record_bytes)) {
    prepare(bytes);
    if constexpr (lies_as_in_file<Item>) {
      // Sized and copied at full width: less than building item by item (a
      // list whose resize leaves its items unwritten, as the faces', is not
      // cleared first).
      items.resize(count);
      if (count > 0) std::memcpy(static_cast<void*>(items.data()), bytes, count * record_bytes);
    } else {
      using iterator = decoding_iterator<Item, Decode>;
      items.assign(iterator(bytes, 0, record_bytes, decode),
                   iterator(bytes + count * record_bytes, count, record_bytes, decode));
    }
    if (all_pass(items)) return;
    for (std::size_t i = 0; i < count; ++i) check(items[i], i);
    return;
  }
  items.clear();
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    items.push_back(from_stream(s));
    check(items.back(), i);
  }
}

template <class Item, class Alloc, class Decode, class FromStream, class Check, class AllPass>
void read_array(stream& s, std::vector<Item, Alloc>& items, std::size_t count, std::size_t values, Decode decode,
                FromStream from_stream, Check check, AllPass all_pass) {
  read_array(s, items, count, values, decode, from_stream, check, all_pass, [](const char*) {});
}

template <class Item, class Decode, class FromStream, class Check>
void read_array(stream& s, std::vector<Item>& items, std::size_t count, std::size_t values, Decode decode,
                FromStream from_stream, Check check) {
  read_array(s, items, count, values, decode, from_stream, check, [](const std::vector<Item>&) { return false; });
}

// The box of the points' stored positions: bounding_box::add_point on each,
// the three axes side by side (a minimum taken where a position is smaller,
// a maximum where it is larger, so a position that is not a number changes
// neither, as add_point's comparisons leave it).
struct box_lanes {
  __m128 lo;
  __m128 hi;

  explicit box_lanes(const bounding_box& box)
      : lo(_mm_setr_ps(box.min.x, box.min.y, box.min.z, 0.0f)), hi(_mm_setr_ps(box.max.x, box.max.y, box.max.z, 0.0f)) {}
  void add(__m128 v) {
    lo = _mm_min_ps(v, lo);
    hi = _mm_max_ps(v, hi);
  }
  // What add(first) then add(second) would leave, lane by lane, gathered
  // before it meets the box: the smaller (the larger) of the two, the first
  // of two equal ones, and a number before one that is not (not a number
  // only when both are not, which then changes nothing).
  static __m128 lower(__m128 first, __m128 second) {
    const __m128 first_not_a_number = _mm_cmpunord_ps(first, first);
    return _mm_or_ps(_mm_and_ps(first_not_a_number, second), _mm_andnot_ps(first_not_a_number, _mm_min_ps(second, first)));
  }
  static __m128 higher(__m128 first, __m128 second) {
    const __m128 first_not_a_number = _mm_cmpunord_ps(first, first);
    return _mm_or_ps(_mm_and_ps(first_not_a_number, second), _mm_andnot_ps(first_not_a_number, _mm_max_ps(second, first)));
  }
  // add on each of the `count` points of three floats at `records`, in
  // order, with the same box at the end. Four points are gathered at a time
  // and meet the box once: added one by one, each waited on the one before
  // it in the box's two registers.
  void add_records(const char* records, std::size_t count);
  void store(bounding_box& box) const {
    float l[4];
    float h[4];
    _mm_storeu_ps(l, lo);
    _mm_storeu_ps(h, hi);
    box.min.construct_xyz(l[0], l[1], l[2]);
    box.max.construct_xyz(h[0], h[1], h[2]);
  }
};

vec3 xyz_from(const char* b) {
  return vec3(binary_value<float>(b), binary_value<float>(b + 4), binary_value<float>(b + 8));
}

vec3 xyz_from(stream& s) {
  vec3 v;
  read_xyz(s, v);
  return v;
}

// True when any of the `count` 4-byte indices at `bytes` is negative or not
// below `limit` (each taken as unsigned, as the per-item checks take it):
// sixteen at a time, with no branch on any one of them.
bool any_index_outside(const char* bytes, std::size_t count, std::uint32_t limit) {
  if (limit == 0) return count > 0;
  // Unsigned comparison through the signed one: both sides' sign bits flipped.
  const __m128i flip = _mm_set1_epi32(INT_MIN);
  const __m128i last = _mm_set1_epi32(static_cast<std::int32_t>((limit - 1) ^ 0x80000000u));
  const auto outside = [&](std::size_t i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i));
    return _mm_cmpgt_epi32(_mm_xor_si128(v, flip), last);
  };
  __m128i bad = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(outside(i), outside(i + 4)),
                                         _mm_or_si128(outside(i + 8), outside(i + 12))));
  }
  for (; i + 4 <= count; i += 4) bad = _mm_or_si128(bad, outside(i));
  bool any = _mm_movemask_epi8(bad) != 0;
  for (; i < count; ++i) any |= binary_value<std::uint32_t>(bytes + 4 * i) >= limit;
  return any;
}

void read_xyz_array(stream& s, std::vector<vec3>& items, std::size_t count) {
  read_array(
      s, items, count, 3, [](const char* b) { return xyz_from(b); }, [](stream& in) { return xyz_from(in); },
      [](const vec3&, std::size_t) {});
}

mesh_point make_point(vec3 position) {
  mesh_point p;
  p.position = position;
  return p;
}

// x, y and z from the file and a w of 0, in one register: an item built from
// whole registers is copied into the array at full width (one built from
// single floats would be read back across stores of another width, which
// stalls each copy). Takes the twelve bytes alone, never one past them. The
// file's bytes lie at any offset: every load here is one that may be unaligned.
__m128 xyz_lanes(const char* b) {
  return _mm_movelh_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b))),
                       _mm_castsi128_ps(_mm_loadu_si32(b + 8)));
}

// The x, y and z lanes.
__m128 xyz_mask() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }

// xyz_lanes of a record that goes on for four bytes or more past the twelve:
// one load of sixteen bytes, the fourth lane cleared.
__m128 xyz_lanes_within(const char* b) {
  return _mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(b)), xyz_mask());
}

void box_lanes::add_records(const char* records, std::size_t count) {
  std::size_t i = 0;
  // Each point read here is followed by another: sixteen bytes at a time.
  for (; i + 4 < count; i += 4) {
    const char* r = records + i * 12;
    const __m128 p0 = xyz_lanes_within(r);
    const __m128 p1 = xyz_lanes_within(r + 12);
    const __m128 p2 = xyz_lanes_within(r + 24);
    const __m128 p3 = xyz_lanes_within(r + 36);
    lo = _mm_min_ps(lower(lower(p0, p1), lower(p2, p3)), lo);
    hi = _mm_max_ps(higher(higher(p0, p1), higher(p2, p3)), hi);
  }
  for (; i < count; ++i) add(i + 1 < count ? xyz_lanes_within(records + i * 12) : xyz_lanes(records + i * 12));
}

// The point of each record but the array's last is followed by the next.
mesh_point point_from(const char* b, bool last) {
  mesh_point p;
  _mm_storeu_ps(&p.position.x, last ? xyz_lanes(b) : xyz_lanes_within(b));
  return p;
}

// The stored normal is made unit length (the drawn one keeps the file's: see
// mesh::read).
mesh_vertex make_vertex(std::int32_t point, std::uint32_t color, vec3 normal, float u, float v, float u2, float v2) {
  mesh_vertex out;
  out.point = point;
  out.color = color;
  out.normal = normal;
  out.uv[0] = u;
  out.uv[1] = v;
  out.uv2[0] = u2;
  out.uv2[1] = v2;
  out.normal.normalize();
  out.extra = 0;
  return out;
}

// True when a normal made unit length is not the normal itself to the bit.
bool unit_normal_differs(const vec3& unit, const vec3& raw) {
  return std::memcmp(&unit.x, &raw.x, 3 * sizeof(float)) != 0;
}

static_assert(offsetof(mesh_vertex, uv) == 16 && offsetof(mesh_vertex, uv2) == 24 &&
                  offsetof(mesh_vertex, point) == 32 && offsetof(mesh_vertex, color) == 36 &&
                  offsetof(mesh_vertex, extra) == 40 && sizeof(mesh_vertex) == 48,
              "vertex_from writes the vertex as three registers");

constexpr std::size_t vertex_record_bytes = vertex_values * 4;
constexpr std::size_t vertex_normal_offset = 8;

// What stands in a normal's scale for a length of 1e-10 or less (or not a
// number), which vec3::normalize turns into +y: a NaN, which no true scale is.
__m128 no_scale() { return _mm_castsi128_ps(_mm_set1_epi32(0x7fc00000)); }

struct normal_survey {
  // Every normal's squares sum to exactly 1: each is unit length as it lies.
  bool all_unit = true;
  // Some normal made unit length (as vertex_from makes it) is not the file's
  // normal to the bit.
  bool any_differ = false;
  // Some record's point is negative or not below the point count.
  bool any_bad_point = false;
};

// normal_scales' first records eight at a time, as long as every normal is
// unit length as it lies (each factor exactly 1; the squares summed in the
// same order, with no fused multiply-add): the count of records taken, a
// multiple of eight, stopping before the first eight with a normal that is
// not; `bad_point` says whether any of their points is outside.
[[gnu::target("avx2")]] std::size_t unit_normals_by_eight(const char* records, std::size_t count,
                                                          std::uint32_t point_limit, float* scales,
                                                          bool& bad_point) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i flip = _mm256_set1_epi32(INT_MIN);
  const __m256i last_point = _mm256_set1_epi32(static_cast<std::int32_t>((point_limit - 1) ^ 0x80000000u));
  __m256i bad = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const char* r = records + i * vertex_record_bytes;
    // Sixteen bytes from each normal, records i..i+3 in the low half and
    // i+4..i+7 in the high half; each half turned as the four-lane walk turns it.
    const char* b = r + vertex_normal_offset;
    const std::size_t n = vertex_record_bytes;
    const auto at = [](const char* p) { return reinterpret_cast<const float*>(p); };
    const __m256 r0 = _mm256_loadu2_m128(at(b + 4 * n), at(b));
    const __m256 r1 = _mm256_loadu2_m128(at(b + 5 * n), at(b + n));
    const __m256 r2 = _mm256_loadu2_m128(at(b + 6 * n), at(b + 2 * n));
    const __m256 r3 = _mm256_loadu2_m128(at(b + 7 * n), at(b + 3 * n));
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 x = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 y = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 z = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 squares =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z));
    if (_mm256_movemask_ps(_mm256_cmp_ps(squares, one, _CMP_EQ_OQ)) != 0xFF) break;
    // The eight records' points, put together in registers.
    const auto word = [](const char* p) { return _mm_cvtsi32_si128(binary_value<std::int32_t>(p)); };
    const auto four = [&](const char* p) {
      return _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(p), word(p + n)),
                                _mm_unpacklo_epi32(word(p + 2 * n), word(p + 3 * n)));
    };
    const __m256i point = _mm256_inserti128_si256(_mm256_castsi128_si256(four(r)), four(r + 4 * n), 1);
    bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(_mm256_xor_si256(point, flip), last_point));
    _mm256_storeu_ps(scales + i, one);
  }
  bad_point = _mm256_movemask_epi8(bad) != 0;
  return i;
}

// The factor that makes each stored normal of the vertex records unit length,
// one per record: 1 / length as vec3::normalize takes them (the squares
// summed in its order, a true square root and division), or no_scale(). Four
// records go through one square root and one division side by side, each
// lane rounded as the single operation rounds it: one at a time, they waited
// on each other in the divider. Four normals whose squares sum to exactly 1
// take a factor of exactly 1 (the root and quotient of 1), with no root or
// division: most files' normals are unit length. The records' points are
// checked against `point_limit` on the way, four at a time (checked as the
// vertices were built, each check's result went to memory after each vertex).
normal_survey normal_scales(const char* records, std::size_t count, std::uint32_t point_limit, float* scales) {
  const __m128 smallest = _mm_set1_ps(1e-10f);
  const __m128 one = _mm_set1_ps(1.0f);
  normal_survey survey;
  // Unsigned comparison through the signed one, as any_index_outside makes it.
  const __m128i flip = _mm_set1_epi32(INT_MIN);
  const __m128i last_point = _mm_set1_epi32(static_cast<std::int32_t>((point_limit - 1) ^ 0x80000000u));
  const auto word = [](const char* at) { return _mm_cvtsi32_si128(binary_value<std::int32_t>(at)); };
  __m128i bad_points = _mm_setzero_si128();
  // Lanes whose unit normal differs from the file's: any bit set.
  __m128i differs = _mm_setzero_si128();
  const auto changed = [](__m128 raw, __m128 scaled) {
    return _mm_xor_si128(_mm_castps_si128(raw), _mm_castps_si128(scaled));
  };
  // Eight at a time first, where the processor can, while the normals are
  // unit length; the rest four at a time.
  bool bad_prefix = false;
  std::size_t i =
      cpu_has_avx2() && point_limit > 0 ? unit_normals_by_eight(records, count, point_limit, scales, bad_prefix) : 0;
  for (; i + 4 <= count; i += 4) {
    // Sixteen bytes from each normal: the fourth lane, the first texture
    // coordinate that follows it, becomes the fourth row and is not used.
    const char* r = records + i * vertex_record_bytes;
    // The four points side by side, put together in registers (built in
    // memory, they are read back across narrower stores).
    const __m128i point =
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(r), word(r + vertex_record_bytes)),
                           _mm_unpacklo_epi32(word(r + 2 * vertex_record_bytes), word(r + 3 * vertex_record_bytes)));
    bad_points = _mm_or_si128(bad_points, _mm_cmpgt_epi32(_mm_xor_si128(point, flip), last_point));
    const char* b = r + vertex_normal_offset;
    __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(b));
    __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(b + vertex_record_bytes));
    __m128 z = _mm_loadu_ps(reinterpret_cast<const float*>(b + 2 * vertex_record_bytes));
    __m128 w = _mm_loadu_ps(reinterpret_cast<const float*>(b + 3 * vertex_record_bytes));
    // Rows of normals become columns: x of the four, then y, then z.
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 squares = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    if (_mm_movemask_ps(_mm_cmpeq_ps(squares, one)) == 0xF) {
      _mm_storeu_ps(scales + i, one);
      continue;
    }
    survey.all_unit = false;
    const __m128 length = _mm_sqrt_ps(squares);
    const __m128 keep = _mm_cmpgt_ps(length, smallest);
    const __m128 inverse = _mm_div_ps(one, length);
    _mm_storeu_ps(scales + i, _mm_or_ps(_mm_and_ps(keep, inverse), _mm_andnot_ps(keep, no_scale())));
    // A normal with no scale becomes +y, which no normal of a length that
    // small is; the others are the file's where each axis times the factor is.
    differs = _mm_or_si128(differs, _mm_castps_si128(_mm_cmpeq_ps(keep, _mm_setzero_ps())));
    differs = _mm_or_si128(differs, changed(x, _mm_mul_ps(x, inverse)));
    differs = _mm_or_si128(differs, changed(y, _mm_mul_ps(y, inverse)));
    differs = _mm_or_si128(differs, changed(z, _mm_mul_ps(z, inverse)));
  }
  bool any = _mm_movemask_epi8(_mm_cmpeq_epi32(differs, _mm_setzero_si128())) != 0xFFFF;
  // With no points every point is outside (the last point's index would wrap).
  survey.any_bad_point = point_limit == 0 ? count > 0 : bad_prefix || _mm_movemask_epi8(bad_points) != 0;
  for (; i < count; ++i) {
    survey.any_bad_point |= binary_value<std::uint32_t>(records + i * vertex_record_bytes) >= point_limit;
    const __m128 normal = xyz_lanes(records + i * vertex_record_bytes + vertex_normal_offset);
    const __m128 squares = _mm_mul_ps(normal, normal);
    const __m128 sum = _mm_add_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1))),
                                  _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 2, 2, 2)));
    survey.all_unit = survey.all_unit && _mm_cvtss_f32(sum) == 1.0f;
    const __m128 length = _mm_sqrt_ss(sum);
    const __m128 keep = _mm_cmpgt_ss(length, smallest);
    const __m128 inverse = _mm_div_ss(one, length);
    _mm_store_ss(scales + i, _mm_or_ps(_mm_and_ps(keep, inverse), _mm_andnot_ps(keep, no_scale())));
    const __m128 scaled = _mm_mul_ps(normal, _mm_shuffle_ps(inverse, inverse, _MM_SHUFFLE(0, 0, 0, 0)));
    const bool kept = (_mm_movemask_ps(keep) & 1) != 0;
    any |= !kept || _mm_movemask_epi8(_mm_cmpeq_epi32(changed(normal, scaled), _mm_setzero_si128())) != 0xFFFF;
  }
  survey.any_differ = any;
  return survey;
}

// make_vertex on a record of the file (point, colour, normal, two pairs of
// texture coordinates), built in four registers, the normal made unit length
// there bit for bit as vec3::normalize makes it, with the record's factor
// from normal_scales.
mesh_vertex vertex_from(const char* b, float normal_scale) {
  // Sixteen bytes of the normal (the fourth lane is cleared below).
  const __m128 normal = _mm_loadu_ps(reinterpret_cast<const float*>(b + vertex_normal_offset));
  const __m128 uvs = _mm_loadu_ps(reinterpret_cast<const float*>(b + 20));
  // (point, colour, 0, 0): the extra word at 0, then the vertex's padding.
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  const __m128 scale = _mm_set1_ps(normal_scale);
  const __m128 keep = _mm_cmpord_ps(scale, scale);
  const __m128 scaled = _mm_and_ps(xyz_mask(), _mm_mul_ps(normal, scale));
  const __m128 unit = _mm_or_ps(_mm_and_ps(keep, scaled), _mm_andnot_ps(keep, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f)));
  mesh_vertex out;
  _mm_storeu_ps(&out.normal.x, unit);
  _mm_storeu_ps(out.uv, uvs);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&out.point), words);
  return out;
}

// vertex_from on a record whose normal is unit length as it lies (a factor of
// exactly 1 leaves it as it is).
mesh_vertex vertex_from_unit(const char* b) {
  const __m128 normal = xyz_lanes_within(b + vertex_normal_offset);
  const __m128 uvs = _mm_loadu_ps(reinterpret_cast<const float*>(b + 20));
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  mesh_vertex out;
  _mm_storeu_ps(&out.normal.x, normal);
  _mm_storeu_ps(out.uv, uvs);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&out.point), words);
  return out;
}

}  // namespace

void mesh::read(stream& s, resource_manager& manager) {
  s.read_string(name);
  s.read_u32(flags);
  s.read_string(material_name);
  set_material(manager.get_material(material_name));

  std::int32_t point_count = 0;
  s.read_int(point_count);
  check_record_count(s, point_count, point_values, "points", name);
  bbox.reset();
  box_lanes box(bbox);
  read_array(
      s, points, static_cast<std::size_t>(point_count), point_values,
      [last = static_cast<std::size_t>(point_count) - 1](const char* b, std::size_t index) {
        return point_from(b, index == last);
      },
      [&box](stream& in) {
        const mesh_point p = make_point(xyz_from(in));
        box.add(_mm_setr_ps(p.position.x, p.position.y, p.position.z, 0.0f));
        return p;
      },
      [](const mesh_point&, std::size_t) {}, [](const std::vector<mesh_point>&) { return true; },
      // The box over the file's bytes, before the points are built from them.
      [&box, count = static_cast<std::size_t>(point_count)](const char* bytes) { box.add_records(bytes, count); });
  box.store(bbox);

  std::int32_t list_count = 0;
  s.read_int(list_count);
  check_record_count(s, list_count, bone_list_values, "bone-weight lists", name);
  // The checks compare with counts held in locals: read through the members,
  // each item's check would load them again after the item's stores.
  const std::size_t point_total = points.size();
  bone_weights.resize(static_cast<std::size_t>(list_count));
  for (std::size_t l = 0; l < bone_weights.size(); ++l) {
    bone_weight_list& list = bone_weights[l];
    s.read_int(list.bone);
    // A negative bone would index the bone palette from below.
    if (list.bone < 0) ruv_error("Bad bone index %d in mesh %s", list.bone, name.c_str());
    std::int32_t n = 0;
    s.read_int(n);
    check_record_count(s, n, bone_weight_values, "bone weights", name);
    read_array(
        s, list.weights, static_cast<std::size_t>(n), 2,
        [](const char* b) {
          bone_weight w;
          w.point = binary_value<std::int32_t>(b);
          w.weight = binary_value<float>(b + 4);
          return w;
        },
        [](stream& in) {
          bone_weight w;
          in.read_int(w.point).read_float(w.weight);
          return w;
        },
        [&](const bone_weight& w, std::size_t) {
          if (!in_range(w.point, point_total)) {
            ruv_error("Bad point index %d in bone-weight list %d of mesh %s", w.point, static_cast<int>(l),
                      name.c_str());
          }
        });
  }

  std::int32_t key_count = 0;
  s.read_int(key_count);
  check_record_count(s, key_count, key_values, "vertex-animation keys", name);
  vertex_anim_times.resize(static_cast<std::size_t>(key_count));
  vertex_anim_keys.resize(static_cast<std::size_t>(key_count));
  for (std::size_t k = 0; k < vertex_anim_keys.size(); ++k) {
    vertex_anim_key& key = vertex_anim_keys[k];
    s.read_int(vertex_anim_times[k]);
    std::int32_t n = 0;
    s.read_int(n);
    check_record_count(s, n, point_values, "key positions", name);
    read_xyz_array(s, key.positions, static_cast<std::size_t>(n));
    // Vertex animation reads one position per point; a shorter key would be
    // read past its end.
    if (key.positions.size() < points.size()) {
      ruv_error("Vertex-animation key %d of mesh %s holds %d positions for %d points", static_cast<int>(k),
                name.c_str(), n, point_count);
    }
    s.read_int(n);
    check_record_count(s, n, point_values, "key normals", name);
    read_xyz_array(s, key.normals, static_cast<std::size_t>(n));
  }

  std::int32_t vertex_count = 0;
  s.read_int(vertex_count);
  check_record_count(s, vertex_count, vertex_values, "vertices", name);
  // The vertices' points are checked together over the bytes first, with no
  // branch; only when one is out of range are they checked again one by
  // one, for the message.
  const std::uint32_t point_limit = static_cast<std::uint32_t>(point_total);
  bool any_bad_point = false;
  // The normals' factors, worked out over the whole array before the
  // vertices are built (the records are all there by then: the scratch is
  // never sized by a count alone).
  std::unique_ptr<float[]> scales;
  // The drawn normals are the file's. A mesh keeps them apart only when one
  // of them is not its normal made unit length; the text form keeps every
  // normal read until it knows.
  drawn_normals.clear();
  drawn_colors.clear();
  drawn_positions.clear();
  std::vector<vec3> text_normals;
  bool text_normals_differ = false;
  bool all_unit = false;
  read_array(
      s, vertices, static_cast<std::size_t>(vertex_count), vertex_values,
      [&scales, &all_unit](const char* b, std::size_t index) {
        return all_unit ? vertex_from_unit(b) : vertex_from(b, scales[index]);
      },
      [&text_normals, &text_normals_differ](stream& in) {
        std::int32_t point = 0;
        std::uint32_t color = 0;
        in.read_int(point).read_u32(color);
        const vec3 normal = xyz_from(in);
        float uv[4] = {};
        in.read_float(uv[0]).read_float(uv[1]).read_float(uv[2]).read_float(uv[3]);
        mesh_vertex v = make_vertex(point, color, normal, uv[0], uv[1], uv[2], uv[3]);
        text_normals.push_back(normal);
        text_normals_differ |= unit_normal_differs(v.normal, normal);
        return v;
      },
      [&](const mesh_vertex& v, std::size_t i) {
        if (!in_range(v.point, point_total)) {
          ruv_error("Bad point index %d in vertex %d of mesh %s", v.point, static_cast<int>(i), name.c_str());
        }
      },
      [&any_bad_point](const std::vector<mesh_vertex>&) { return !any_bad_point; },
      [&](const char* bytes) {
        const std::size_t count = static_cast<std::size_t>(vertex_count);
        if (count == 0) return;
        scales.reset(new float[count]);
        const normal_survey survey = normal_scales(bytes, count, point_limit, scales.get());
        all_unit = survey.all_unit;
        any_bad_point = survey.any_bad_point;
        if (!survey.any_differ) return;
        using iterator = decoding_iterator<vec3, vec3 (*)(const char*)>;
        const char* first = bytes + vertex_normal_offset;
        drawn_normals.assign(iterator(first, 0, vertex_record_bytes, &xyz_from),
                             iterator(first + count * vertex_record_bytes, count, vertex_record_bytes, &xyz_from));
      });
  if (text_normals_differ) drawn_normals = std::move(text_normals);
  for (std::size_t k = 0; k < vertex_anim_keys.size(); ++k) {
    if (vertex_anim_keys[k].normals.size() < vertices.size()) {
      ruv_error("Vertex-animation key %d of mesh %s holds %d normals for %d vertices", static_cast<int>(k),
                name.c_str(), static_cast<int>(vertex_anim_keys[k].normals.size()), vertex_count);
    }
  }

  const std::size_t vertex_total = vertices.size();
  std::int32_t face_count = 0;
  s.read_int(face_count);
  check_record_count(s, face_count, face_values, "faces", name);
  // The faces are the file's bytes, copied whole; their indices are checked
  // together over the bytes first, and one by one only when one is out of
  // range, for the message.
  const std::uint32_t vertex_limit = static_cast<std::uint32_t>(vertex_total);
  bool any_bad_vertex = false;
  read_array(
      s, faces, static_cast<std::size_t>(face_count), face_values, [](const char*) { return mesh_face{}; },
      [](stream& in) {
        mesh_face f{};
        in.read_int(f.vertex[0]).read_int(f.vertex[1]).read_int(f.vertex[2]);
        return f;
      },
      [&](const mesh_face& f, std::size_t i) {
        for (std::int32_t v : f.vertex) {
          if (!in_range(v, vertex_total)) {
            ruv_error("Bad vertex index %d in face %d of mesh %s", v, static_cast<int>(i), name.c_str());
          }
        }
      },
      [&any_bad_vertex](const mesh_face_list&) { return !any_bad_vertex; },
      [&](const char* bytes) {
        any_bad_vertex = any_index_outside(bytes, static_cast<std::size_t>(face_count) * face_values, vertex_limit);
      });

  // Tangent frames are made when first needed (make_tangent_frames_current).
  tangent_frames_pending = true;
  bone_count = highest_bone_count();
  if (bone_count > mesh_max_bones) ruv_error("Too many bones in mesh %s", name.c_str());
  // The material's shader may not be chosen yet while files load; its flags
  // are known from the shader of the material's record.
  const shader* sh = mat ? mat->shader_ptr : nullptr;
  if (!sh && mat) sh = static_cast<const shader*>(manager.find(shader_resource_type_id, mat->shader_name));
  const bool skinned_shader = sh && (sh->flags & shader::flag_skinned);
  if (!bone_weights.empty() || skinned_shader) build_vertex_skinning();
  bbox.compute_sphere();
  set_low_sort_switch(0);
  set_high_sort_switch(0);
}

void mesh::write(stream& s) const {
  s.write_string(name);
  s.write_u32(flags);
  // A name of one character or none stands for "use the material's own name".
  if (material_name.length() > 1 || !mat) {
    s.write_string(material_name);
  } else {
    s.write_string(mat->name);
  }
  const auto count = [](const auto& v) { return static_cast<std::int32_t>(v.size()); };

  const std::vector<mesh_point>& ps = get_points();
  s.write_int(count(ps));
  for (const mesh_point& p : ps) write_xyz(s, p.position);

  const std::vector<bone_weight_list>& lists = get_bone_weights();
  s.write_int(count(lists));
  for (const bone_weight_list& list : lists) {
    s.write_int(list.bone).write_int(count(list.weights));
    for (const bone_weight& w : list.weights) s.write_int(w.point).write_float(w.weight);
  }

  const std::vector<vertex_anim_key>& keys = get_vertex_anim_keys();
  const std::vector<std::int32_t>& times = get_vertex_anim_times();
  s.write_int(count(keys));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    s.write_int(k < times.size() ? times[k] : 0);
    s.write_int(count(keys[k].positions));
    for (const vec3& p : keys[k].positions) write_xyz(s, p);
    s.write_int(count(keys[k].normals));
    for (const vec3& n : keys[k].normals) write_xyz(s, n);
  }

  const std::vector<mesh_vertex>& vs = get_vertices();
  s.write_int(count(vs));
  for (const mesh_vertex& v : vs) {
    s.write_int(v.point).write_u32(v.color);
    write_xyz(s, v.normal);
    s.write_float(v.uv[0]).write_float(v.uv[1]).write_float(v.uv2[0]).write_float(v.uv2[1]);
  }

  const mesh_face_list& fs = get_faces();
  s.write_int(count(fs));
  for (const mesh_face& f : fs) s.write_int(f.vertex[0]).write_int(f.vertex[1]).write_int(f.vertex[2]);
}

resource_section_kind mesh_section_kind() {
  // name, flags, material and the five counts.
  return {"mesh", mesh_resource_type_id, 8, [] { return std::unique_ptr<resource>(std::make_unique<mesh>()); },
          [](stream& s, resource& r, resource_manager& manager) {
            if (!manager.linearize_mesh_colors) install_mesh_hooks(manager);
            static_cast<mesh&>(r).read(s, manager);
          },
          [](stream& s, const resource& r) { static_cast<const mesh&>(r).write(s); }};
}

}  // namespace hm
