#include "haplotype/haptable_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/textin.h"

namespace qt {
namespace {

// A line's text holds exactly the integers of out[0..n), in order.
bool read_ints(std::string_view text, int* out, int n) {
  std::size_t at = 0;
  for (int k = 0; k < n; ++k)
    if (!parse_int(field_at(text, at), out[k])) return false;
  return field_at(text, at).empty();
}

// Haplotype k's row: its number, M codes of one byte and a frequency, and
// nothing more.
bool read_row(std::string_view text, HapTable& t, int k, int M) {
  std::size_t at = 0;
  int v = 0;
  if (!parse_int(field_at(text, at), v)) return false;
  for (int m = 1; m <= M; ++m) {
    if (!parse_int(field_at(text, at), v) || v < 0 || v > 255) return false;
    t.alleles.set(k, m, v);  // a byte code: the table stays in bytes, rows apart
  }
  double f = 0;
  if (!parse_double(field_at(text, at), f) || !field_at(text, at).empty()) return false;
  t.freq[k] = f;
  return true;
}

constexpr std::ptrdiff_t kParallelLines = 256;

// One line to parse: a haplotype row (number k), or configuration line
// `at` of the whole table (its four numbers go to cfg[4 at ..]).
struct Job {
  std::string_view text;
  int at;
};

class Parser {
 public:
  Parser(int families, int M, long long size) : families_(families), M_(M), size_(size), count_(ivector(1, families)) {}

  // Takes the next whole line (without its line end); false when the
  // table is not laid out as expected.
  bool take(std::string_view text) {
    ++line_;
    if (line_ == 1 || line_ == 3) return true;
    if (line_ == 2) return start(text);
    if (line_ <= 3 + static_cast<long long>(t_.N)) {
      rows_.push_back({text, static_cast<int>(line_ - 3)});
      return true;
    }
    if (line_ <= 5 + static_cast<long long>(t_.N)) return true;
    if (done()) return true;  // what follows the table is not read
    if (left_ > 0) {
      --left_;
      configs_.push_back({text, lines_++});
      return true;
    }
    int head[2] = {0, 0};
    if (!read_ints(text, head, 2) || head[1] < 1) return false;
    count_[++family_] = left_ = head[1];
    return true;
  }

  // Parses the rows and configuration lines taken since the last call.
  bool parse() {
    cfg_.resize(4 * static_cast<std::size_t>(lines_));
    const auto rows = static_cast<std::ptrdiff_t>(rows_.size());
    const auto configs = static_cast<std::ptrdiff_t>(configs_.size());
    int bad = 0;
    // A few lines (a short table, a block cut small) are not worth waking
    // the threads for.
    const bool many = rows + configs >= kParallelLines;
#pragma omp parallel if (many) reduction(| : bad)
    {
#pragma omp for schedule(static, 64) nowait
      for (std::ptrdiff_t q = 0; q < rows; ++q)
        if (!bad && !read_row(rows_[q].text, t_, rows_[q].at, M_)) bad = 1;
#pragma omp for schedule(static, 256)
      for (std::ptrdiff_t q = 0; q < configs; ++q) {
        int* h = cfg_.data() + 4 * static_cast<std::size_t>(configs_[q].at);
        if (bad || !read_ints(configs_[q].text, h, 4)) {
          bad = 1;
          continue;
        }
        for (int c = 0; c < 4; ++c)
          if (h[c] < 1 || h[c] > t_.N) bad = 1;
      }
    }
    rows_.clear();
    configs_.clear();
    return bad == 0;
  }

  bool done() const { return family_ == families_ && left_ == 0; }

  // The table, once done.
  HapTable table() {
    t_.cfg = cfgtable(count_);
    std::size_t at = 0;
    for (int i = 1; i <= families_; ++i)
      for (int j = 1; j <= t_.cfg.n[i]; ++j)
        for (IMatrix* tab : t_.cfg.columns()) (*tab)[i][j] = cfg_[at++];
    return std::move(t_);
  }

 private:
  // Line 2: N, at least 1, as its first field; what follows it is skipped.
  bool start(std::string_view text) {
    std::size_t at = 0;
    int N = 0;
    if (!parse_int(field_at(text, at), N) || N < 1) return false;
    // Each row takes at least 2 (M + 2) bytes: a larger N is not this file's.
    if (static_cast<long long>(N) * 2 * (M_ + 2) > size_) return false;
    t_.N = N;
    t_.alleles = AlleleTable(N, M_);
    t_.freq = dvector(1, N);
    return true;
  }

  int families_, M_;
  long long size_;
  long long line_ = 0;
  HapTable t_;
  IVector count_;
  int family_ = 0;  // families whose line has been taken
  int left_ = 0;    // configuration lines of that family still to come
  int lines_ = 0;   // configuration lines taken
  std::vector<int> cfg_;
  std::vector<Job> rows_, configs_;
};

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// A table of hundreds of thousands of haplotypes is never held twice, as
// text and as numbers: whole lines are parsed a block at a time.
bool read_haptable_lines(const std::string& file, int families, int M, HapTable& t, std::size_t block) {
  if (families < 1 || M < 1 || block < 1) return false;
  // Not blocking: a FIFO is left to the field-by-field reading.
  const Fd in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Parser parser(families, M, static_cast<long long>(st.st_size));
  std::vector<char> buffer(block);
  std::size_t held = 0;  // bytes of buffer holding a line not yet ended
  while (!parser.done()) {
    if (held == buffer.size()) buffer.resize(2 * buffer.size());  // a line longer than a block
    const ssize_t n = ::read(in.fd, buffer.data() + held, buffer.size() - held);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the table ends early, or cannot be read
    const std::size_t end = held + static_cast<std::size_t>(n);
    std::size_t from = 0;
    for (const char* nl; !parser.done() && (nl = static_cast<const char*>(std::memchr(buffer.data() + from, '\n', end - from)));) {
      const auto at = static_cast<std::size_t>(nl - buffer.data());
      if (!parser.take(std::string_view(buffer.data() + from, at - from))) return false;
      from = at + 1;
    }
    if (!parser.parse()) return false;
    held = end - from;
    std::memmove(buffer.data(), buffer.data() + from, held);
  }
  t = parser.table();
  return true;
}

}  // namespace qt
