// TopologicalSort: orders items so that each comes after the items it depends on.
//
// Depth-first: for each item of `source` in order, first its dependencies (in the order
// `dependencies` lists them, each visited the same way), then the item itself. An item
// already placed is not placed again. Reaching an item again while its own dependencies are
// being visited is a cycle: with `throwOnCycle` the sort fails with
// CyclicDependencyException naming that item ("Cyclic dependency found on item '{0}'", the
// item as `name` gives it); without, the edge that closes the cycle is ignored.
//
// Dependencies need not be part of `source`; they are placed all the same.
//
// Threads: a pure function.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "framework/core/exceptions.h"

namespace Pellago {

class CyclicDependencyException : public InvalidOperationException {
 public:
  using InvalidOperationException::InvalidOperationException;
};

template <class T, class Hash = std::hash<T>>
std::vector<T> TopologicalSort(const std::vector<T>& source, const std::function<std::vector<T>(const T&)>& dependencies,
                               bool throwOnCycle, const std::function<std::string(const T&)>& name) {
  enum class Mark { Visiting, Done };
  std::unordered_map<T, Mark, Hash> marks;
  std::vector<T> sorted;
  sorted.reserve(source.size());

  std::function<void(const T&)> visit = [&](const T& item) {
    auto found = marks.find(item);
    if (found != marks.end()) {
      if (found->second == Mark::Visiting && throwOnCycle) {
        throw CyclicDependencyException(base::Format("Cyclic dependency found on item '{0}'", name(item)));
      }
      return;
    }
    marks.emplace(item, Mark::Visiting);
    for (const T& dependency : dependencies(item)) visit(dependency);
    marks[item] = Mark::Done;
    sorted.push_back(item);
  };
  for (const T& item : source) visit(item);
  return sorted;
}

}  // namespace Pellago
