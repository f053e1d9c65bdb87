#pragma once
// The path search's open list: a binary heap on a float key, the smallest
// key first.
//
// Faces of equal keys are common on a regular map, and which of them leaves
// the list first decides which face a neighbour is reached from, so the
// paths themselves depend on that order. The list moves its entries exactly
// as the standard library's push_heap and pop_heap do with a greater-than
// comparison on the key (the same comparisons, the same holes filled in the
// same order), so that equal keys leave it in the order they always have;
// it is written out here only so that a search's many pushes and pops are
// inlined into its loop and pick a child without a branch.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hm {

struct open_entry {
  float key = 0.0f;
  std::int32_t face = -1;
  // The cost of the way found to the face.
  float g = 0.0f;
  // Pads an entry to 16 bytes: one move each, and a parent's two children
  // side by side.
  std::int32_t unused = 0;
};

class path_open_list {
 public:
  // Empties the list, making room for `most` entries: a search pushes each
  // face at most once, so it pushes no more than the map's faces and never
  // grows the storage while it runs.
  void reset(std::size_t most) {
    if (storage_.size() < most) storage_.resize(most);
    heap_ = storage_.data();
    size_ = 0;
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const open_entry& top() const { return heap_[0]; }

  void push(const open_entry& e) { sift_up(size_++, e); }

  // Removes the top entry (the list must not be empty).
  void pop() {
    const std::size_t len = --size_;
    if (len == 0) return;
    const open_entry value = heap_[len];
    // Down from the root to a leaf along the smaller child (the right one
    // when the two are equal), then the last entry up from there.
    std::size_t hole = 0;
    std::size_t child = 0;
    const std::size_t last_parent = (len - 1) / 2;
    while (child < last_parent) {
      child = 2 * (child + 1);
      child -= static_cast<std::size_t>(heap_[child].key > heap_[child - 1].key);
      heap_[hole] = heap_[child];
      hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
      child = 2 * (child + 1);
      heap_[hole] = heap_[child - 1];
      hole = child - 1;
    }
    sift_up(hole, value);
  }

 private:
  void sift_up(std::size_t hole, const open_entry& value) {
    while (hole > 0) {
      const std::size_t parent = (hole - 1) / 2;
      if (!(heap_[parent].key > value.key)) break;
      heap_[hole] = heap_[parent];
      hole = parent;
    }
    heap_[hole] = value;
  }

  std::vector<open_entry> storage_;
  open_entry* heap_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace hm
