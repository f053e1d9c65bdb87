#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace hm {

// The standard allocator, but an item a container makes with no value (a
// vector's resize) is default-initialized, not value-initialized: a trivial
// item is left unwritten. For arrays that are sized and then overwritten
// whole at once (a file's bytes copied over them), where clearing them first
// would write every byte twice, the first time into memory not yet in cache.
template <class T>
struct default_init_allocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = default_init_allocator<U>;
  };

  default_init_allocator() noexcept = default;
  template <class U>
  default_init_allocator(const default_init_allocator<U>&) noexcept {}

  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <class T, class U>
bool operator==(const default_init_allocator<T>&, const default_init_allocator<U>&) noexcept {
  return true;
}

}  // namespace hm
