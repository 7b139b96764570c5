#include "support/sorting.h"

#include "support/frozen_messages.h"

#include <cstddef>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace qt {
namespace {

constexpr int kInsertion = 7;  // ranges with r - l < 7 are finished by insertion
constexpr int kStack = 50;     // entries of the pending-range stack (25 ranges)

// Sorts the elements e[1..n] by key(element).  For the index routines the
// elements are indices into the keys; for iQuicksort they are the keys.
//
// With a limit, only the places of keys up to the limit are settled: a range
// that a partition leaves holding only keys above its pivot, which is itself
// above the limit, is not sorted further.  Every range of the sort is sorted
// on its own once partitioned off, so the places that do get settled are
// those of the full sort (the leading ranks, through the last key up to the
// limit), and the skipped ranges hold the larger keys in some order.
template <class Elem, class Key, class Limit = std::nullptr_t>
void quicksort_elements(Row<Elem> e, int n, Key key, Limit limit = nullptr) {
  constexpr bool limited = !std::is_same_v<Limit, std::nullptr_t>;
  IVector stack = ivector(1, kStack);
  int cap = kStack;
  int top = 0;
  int l = 1, r = n;
  for (;;) {
    if (r - l < kInsertion) {
      for (int t = l + 1; t <= r; ++t) {
        const Elem x = e[t];
        const auto a = key(x);
        int i = t - 1;
        for (; i >= l; --i) {
          if (!(key(e[i]) > a)) break;
          e[i + 1] = e[i];
        }
        e[i + 1] = x;
      }
      if (top == 0) break;
      r = stack[top--];
      l = stack[top--];
    } else {
      const int m = (l + r) / 2;
      std::swap(e[m], e[l + 1]);
      if (key(e[l]) > key(e[r])) std::swap(e[l], e[r]);
      if (key(e[l + 1]) > key(e[r])) std::swap(e[l + 1], e[r]);
      if (key(e[l]) > key(e[l + 1])) std::swap(e[l], e[l + 1]);
      int i = l + 1, j = r;
      const Elem pivot = e[l + 1];
      const auto a = key(pivot);
      for (;;) {
        do ++i; while (key(e[i]) < a);
        do --j; while (key(e[j]) > a);
        if (j < i) break;
        std::swap(e[i], e[j]);
      }
      e[l + 1] = e[j];
      e[j] = pivot;
      if constexpr (limited) {
        if (a > limit) {  // i..r holds keys from a upwards only
          r = j - 1;
          continue;
        }
      }
      top += 2;
      if (top > kStack) std::fputs(frozen::kSortStack, stdout);
      if (top > cap) {  // keep going with a larger stack
        IVector bigger = ivector(1, 2 * cap);
        for (int s = 1; s <= cap; ++s) bigger[s] = stack[s];
        stack = std::move(bigger);
        cap *= 2;
      }
      if (r - i + 1 >= j - l) {
        stack[top] = r;
        stack[top - 1] = i;
        r = j - 1;
      } else {
        stack[top] = j - 1;
        stack[top - 1] = l;
        l = i;
      }
    }
  }
}

}  // namespace

void Quickindex(CDRow v, IRow idx, int n) {
  for (int t = 1; t <= n; ++t) idx[t] = t;
  quicksort_elements(idx, n, [&](int k) { return v[k]; });
}

void iQuickindex(CIRow v, IRow idx, int n) {
  for (int t = 1; t <= n; ++t) idx[t] = t;
  quicksort_elements(idx, n, [&](int k) { return v[k]; });
}

void iQuickindex_through(CIRow v, IRow idx, int n, int limit) {
  for (int t = 1; t <= n; ++t) idx[t] = t;
  quicksort_elements(idx, n, [&](int k) { return v[k]; }, limit);
}

void iQuicksort(IRow v, int n) {
  quicksort_elements(v, n, [](int x) { return x; });
}

}  // namespace qt
