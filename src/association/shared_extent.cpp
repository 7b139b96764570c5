// The shared extents written as the method's simi scans them.
#include "association/shared_extent.h"

namespace qt {

void shared_extent(CIRow h1, CIRow h2, CDRow mdist, int n, double x, int k, DRow Hsim) {
  // The two halves are scanned independently: the right run starts at k + 1,
  // the left run ends at k.
  Hsim[2] = 0;
  for (int m = k + 1; m <= n && h1[m] == h2[m]; ++m) Hsim[2] = mdist[m] - x;
  Hsim[1] = 0;
  for (int m = k; m >= 1 && h1[m] == h2[m]; --m) Hsim[1] = x - mdist[m];
}

}  // namespace qt
