// Walks over arrays bigger than the caches: what a step will touch is
// fetched a fixed number of steps before it, so the walk runs at the pace
// memory delivers rather than one cache miss after another.
#pragma once

#include <cstdint>

// visit(i) for every i below n, each after fetch(i + Ahead) while there is
// such an i: a run no longer than Ahead, the usual kind, fetches nothing.
template <int64_t Ahead, typename Fetch, typename Visit>
inline void vk_walk_ahead(int64_t n, Fetch fetch, Visit visit) {
  int64_t i = 0;
  for (; i + Ahead < n; i++) {
    fetch(i + Ahead);
    visit(i);
  }
  for (; i < n; i++) visit(i);
}
