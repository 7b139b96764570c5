#include "windows.h"

namespace qt::import {

std::vector<Window> layout_windows(int n, int W, int S) {
  if (W <= 0 || n <= W) return {{1, n}};
  std::vector<Window> out;
  int start = 1;
  for (; start + W - 1 < n; start += S) out.push_back({start, start + W - 1});
  out.push_back({n - W + 1, n});
  return out;
}

}  // namespace qt::import
