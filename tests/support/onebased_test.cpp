/*
 * Checks the one-based containers through their public handles: element bounds, contiguous layout,
 * ragged rows, rows passed as plain vectors, and empty requests. Each ordinary test builds its own
 * arrays and shares nothing with the others. The last test walks a table of impossible requests
 * and runs each in a child process, since a failed request ends the program instead of returning.
 */
#include "support/onebased.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>

#include "testutil.h"

namespace qt {
namespace {

// Taking a CIRow lets one function accept a whole vector, a matrix row and an inner row of a
// three-index array.
int sum_row(CIRow v, int n) {
  int s = 0;
  for (int i = 1; i <= n; ++i) s += v[i];
  return s;
}

TEST(OneBased, VectorHasExactlyItsIndices) {
  DVector h = dvector(1, 2);
  EXPECT_EQ(h.lo(), 1);
  EXPECT_EQ(h.hi(), 2);
  h[1] = 0.5;
  h[2] = 1.5;
  EXPECT_EQ(&h[2] - &h[1], 1);
  EXPECT_EQ(h.first(), &h[1]);
}

TEST(OneBased, ThreeIndexArrayIsOneRowMajorBlock) {
  IArray t = iarray(1, 2, 1, 3, 1, 4);
  EXPECT_EQ(&t[1][2][1] - &t[1][1][4], 1);
  EXPECT_EQ(&t[2][1][1] - &t[1][3][4], 1);
  // The block holds 2 * 3 * 4 = 24 elements, so the last lies 23 after the first.
  EXPECT_EQ(&t[2][3][4] - &t[1][1][1], 23);
}

TEST(OneBased, RaggedRowsTakeTheirLengthsInRowOrder) {
  IVector len = testing::ivec({2, 0, 5});
  IMatrix m = ihmatrix(1, 3, len);
  EXPECT_EQ(m[1].hi(), 2);
  EXPECT_EQ(m[2].hi(), 0);
  EXPECT_EQ(m[3].hi(), 5);
  EXPECT_EQ(m[3].lo(), 1);
}

TEST(OneBased, RowsAndInnerRowsPassAsVectors) {
  IMatrix m = imatrix(1, 2, 1, 3);
  IArray t = iarray(1, 2, 1, 2, 1, 3);
  for (int c = 1; c <= 3; ++c) {
    m[2][c] = c;
    t[2][1][c] = 10 * c;
  }
  IVector v = testing::ivec({4, 5, 6});
  EXPECT_EQ(sum_row(m[2], 3), 6);
  EXPECT_EQ(sum_row(t[2][1], 3), 60);
  EXPECT_EQ(sum_row(v, 3), 15);
}

TEST(OneBased, ZeroElementRequestsAreServed) {
  IVector v = ivector(1, 0);
  IMatrix m = imatrix(1, 3, 1, 0);
  IArray t = iarray(1, 4, 1, 0, 1, 7);
  DMatrix y = matrix(1, 0, 1, 5);
  EXPECT_EQ(v.size(), 0);
  EXPECT_EQ(m[3].size(), 0);
  // A range 1..0 has no elements, yet its handle still counts as allocated.
  EXPECT_FALSE(v.empty_handle());
}

TEST(OneBased, ReleaseAndReuse) {
  IMatrix m = imatrix(1, 4, 1, 4);
  m.release();
  m = imatrix(1, 2, 1, 2);
  m[2][2] = 7;
  EXPECT_EQ(m[2][2], 7);
}

// The fatal path: three lines on standard error and exit status 1.  A
// request the heap cannot meet is made real by capping the address space;
// the sanitizers' own allocator reserves more than such a cap allows, so
// under them only the requests that can never be met are tried.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanCapMemory = false;
#else
constexpr bool kCanCapMemory = true;
#endif

// Caps the address space at 256 MiB. The hard limit drops too, so an unprivileged process cannot
// raise it again; call this only in a death-test child.
void limit_memory() {
  rlimit r{256L << 20, 256L << 20};
  setrlimit(RLIMIT_AS, &r);
}

struct FailureCase {
  const char* name;
  void (*request)();
  // A regular expression fragment, hence the escaped parentheses in the table.
  const char* text;
  bool needs_cap = false;
};

// The overflow row asks for 1000 * 1000 * 2^50 elements, about 1.1e21, more than 64 bits can
// count, so it needs no memory cap.
const FailureCase kFailures[] = {
    {"ivector too large", [] { limit_memory(); ivector(1, INT_MAX); }, "allocation failure in dvector\\(\\)", true},
    {"dvector negative", [] { dvector(1, -5); }, "allocation failure in dvector\\(\\)"},
    {"matrix handles", [] { imatrix(1, -3, 1, 2); }, "allocation failure 1 in matrix\\(\\)"},
    {"matrix row", [] { limit_memory(); matrix(1, 2, 1, INT_MAX); }, "allocation failure 2 in matrix\\(\\)", true},
    {"ragged row", [] { IVector len = testing::ivec({1, -2}); ihmatrix(1, 2, len); }, "allocation failure 2 in matrix\\(\\)"},
    {"iarray top", [] { iarray(1, -7, 1, 2, 1, 2); }, "allocation failure in 1 in d3tensor\\(\\)"},
    {"iarray second", [] { iarray(1, 2, 1, -9, 1, 2); }, "allocation failure 2 in d3tensor\\(\\)"},
    {"iarray overflow", [] { iarray(1, 1000, 1, 1000, 1, std::int64_t{1} << 50); }, "allocation failure 3 in d3tensor\\(\\)"},
};

TEST(OneBasedDeathTest, FailedRequestsEndThroughNrerror) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    if (c.needs_cap && !kCanCapMemory) continue;
    // The anchors at both ends make extra output on standard error a failure too.
    const std::string pattern = std::string("^Numerical Recipes run-time error\\.\\.\\.\n") + c.text +
                                "\n\\.\\.\\.now exiting to system\\.\\.\\.\n$";
    EXPECT_EXIT(c.request(), ::testing::ExitedWithCode(1), pattern);
  }
}

}  // namespace
}  // namespace qt
