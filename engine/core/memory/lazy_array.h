#pragma once
// A fixed array of values a record owns but seldom fills: the notes module
// code writes on a record, the run-time texts of troops, factions and quests.
// A module's tables hold tens of thousands of such records, and the arrays'
// inline room made a record several times the bytes of its text in the file:
// a table was written when loaded and read again when freed, at the pace of
// that room rather than of the file. Here the values take no room until
// first written.
//
// Reading an array never written gives the values a fresh array holds, by
// index or by iteration; any non-const access (operator[], begin, end) first
// makes the N values, fresh as well. Fresh values are T's defaults, then
// whatever Fill::fill sets on them (an array whose values do not all start
// alike). A copy copies the values when there are any; assigning {} makes the
// array fresh again.
#include <array>
#include <cstddef>
#include <memory>

namespace hm {

// Fresh values as T's defaults.
struct keep_defaults {
  template <class Values>
  static void fill(Values&) {}
};

template <class T, std::size_t N, class Fill = keep_defaults>
class lazy_array {
 public:
  lazy_array() = default;
  lazy_array(const lazy_array& other) : values_(copy_of(other)) {}
  lazy_array(lazy_array&&) noexcept = default;
  lazy_array& operator=(const lazy_array& other) {
    if (this != &other) values_ = copy_of(other);
    return *this;
  }
  lazy_array& operator=(lazy_array&&) noexcept = default;

  static constexpr std::size_t size() { return N; }
  // The bytes the values take once made.
  static constexpr std::size_t made_bytes = sizeof(std::array<T, N>);
  // Whether the values were ever made (a non-const access).
  bool made() const { return values_ != nullptr; }

  T& operator[](std::size_t index) { return values()[index]; }
  const T& operator[](std::size_t index) const { return shown()[index]; }
  T* begin() { return values().data(); }
  T* end() { return values().data() + N; }
  const T* begin() const { return shown().data(); }
  const T* end() const { return shown().data() + N; }

 private:
  using values_type = std::array<T, N>;

  static std::unique_ptr<values_type> copy_of(const lazy_array& other) {
    return other.values_ ? std::make_unique<values_type>(*other.values_) : nullptr;
  }
  static const values_type& fresh() {
    static const values_type values = [] {
      values_type made{};
      Fill::fill(made);
      return made;
    }();
    return values;
  }
  values_type& values() {
    if (!values_) values_ = std::make_unique<values_type>(fresh());
    return *values_;
  }
  const values_type& shown() const { return values_ ? *values_ : fresh(); }

  std::unique_ptr<values_type> values_;
};

}  // namespace hm
