// How two priorities compare, and what counts as a null item.
//
// A comparer is any callable `(const P&, const P&) -> int` that answers negative, zero or
// positive the way a three-way comparison does. The default, `NaturalComparer`, is the
// priority type's own order; for floating-point priorities NaN orders before every number
// and equal to itself, so a stray NaN cannot leave the heap without a consistent order.
#pragma once

#include <cmath>
#include <compare>
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

namespace Pellago::PriorityQueue {

template <class C, class P>
concept PriorityComparer = std::copy_constructible<C> && requires(const C& compare, const P& a, const P& b) {
  { compare(a, b) } -> std::convertible_to<int>;
};

template <class P>
struct NaturalComparer {
  int operator()(const P& a, const P& b) const {
    if constexpr (std::is_floating_point_v<P>) {
      if (a < b) return -1;
      if (b < a) return 1;
      if (a == b) return 0;
      const bool aIsNaN = std::isnan(a);
      const bool bIsNaN = std::isnan(b);
      return aIsNaN == bIsNaN ? 0 : (aIsNaN ? -1 : 1);
    } else if constexpr (std::three_way_comparable<P>) {
      const auto order = a <=> b;
      return order < 0 ? -1 : (order > 0 ? 1 : 0);
    } else {
      return a < b ? -1 : (b < a ? 1 : 0);
    }
  }
};

// Items that can be null: pointers, shared pointers and optionals. Other item types never
// are, so a queue of texts or numbers has no null bucket at all.
template <class T>
struct NullableItem {
  static constexpr bool kCanBeNull = false;
  static bool IsNull(const T&) { return false; }
};
template <class T>
struct NullableItem<T*> {
  static constexpr bool kCanBeNull = true;
  static bool IsNull(T* item) { return item == nullptr; }
};
template <class T>
struct NullableItem<std::shared_ptr<T>> {
  static constexpr bool kCanBeNull = true;
  static bool IsNull(const std::shared_ptr<T>& item) { return item == nullptr; }
};
template <class T>
struct NullableItem<std::optional<T>> {
  static constexpr bool kCanBeNull = true;
  static bool IsNull(const std::optional<T>& item) { return !item.has_value(); }
};

}  // namespace Pellago::PriorityQueue
