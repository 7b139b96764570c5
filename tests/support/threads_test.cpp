// The default thread count follows the limits a scheduler or the user sets.
#include "support/threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

int affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return CPU_COUNT(&set);
}

TEST(AvailableThreads, SmallestOfTheLimitsThatAreSet) {
  const int cpus = affinity();
  struct Case {
    const char* slurm;
    const char* omp;
    int want;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0},   // 0: at most the affinity mask (a cgroup quota may lower it)
      {"1", nullptr, 1},       {nullptr, "1", 1},   {"1", "3", 1},
      {"3", "1", 1},           {"junk", nullptr, 0}, {nullptr, "0", 0},
      {nullptr, "1,4", 1},     // one count per nesting level: the outer one counts
  };
  for (const Case& c : cases) {
    ScopedEnv slurm("SLURM_CPUS_PER_TASK", c.slurm);
    ScopedEnv omp("OMP_NUM_THREADS", c.omp);
    const int got = qt::available_threads();
    SCOPED_TRACE(std::string(c.slurm ? c.slurm : "-") + " " + (c.omp ? c.omp : "-"));
    EXPECT_GE(got, 1);
    EXPECT_LE(got, cpus);
    if (c.want > 0) {
      EXPECT_EQ(got, c.want);
    }
  }
}

// A count list the OpenMP runtime reads stays; anything else leaves the
// environment before the runtime sees it (LLVM's runtime can abort on one).
TEST(DropUnreadableThreadCount, KeepsOnlyListsOfPositiveCounts) {
  struct Case {
    const char* value;
    bool kept;
  };
  const Case cases[] = {
      {"4", true},     {"8,2", true},  {" 4 ", true},  {"4 , 2", true}, {"16\t", true},
      {"abc", false},  {"", false},    {"0", false},   {"4,0", false},  {"4 4", false},
      {"4abc", false}, {"4,", false},  {",4", false},  {"-4", false},   {"+4", false},
  };
  for (const Case& c : cases) {
    ScopedEnv omp("OMP_NUM_THREADS", c.value);
    qt::drop_unreadable_thread_count();
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    const char* after = std::getenv("OMP_NUM_THREADS");
    EXPECT_EQ(after != nullptr, c.kept);
    if (after != nullptr) {
      EXPECT_STREQ(after, c.value);
    }
  }
  ScopedEnv unset("OMP_NUM_THREADS", nullptr);
  qt::drop_unreadable_thread_count();
  EXPECT_EQ(std::getenv("OMP_NUM_THREADS"), nullptr);
}

}  // namespace
