// Windows of W consecutive markers moving S markers at a time.
#pragma once

#include <vector>

namespace qt::import {

struct Window {
  int first = 0, last = 0;  // marker numbers 1..n, inclusive
};

// Windows start at markers 1, 1+S, 1+2S, ... while they end before marker n;
// one more window then ends at marker n, so every window has W markers and
// the last markers are covered whatever S is.  With n <= W there is one
// window of all n markers.  W = 0 (no windows) gives that single window too.
std::vector<Window> layout_windows(int n, int W, int S);

}  // namespace qt::import
