// Helpers shared by the unit tests: one-based vectors from lists, and whole
// runs of the qtshare binary in a scratch directory.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "support/onebased.h"

namespace qt::testing {

IVector ivec(std::initializer_list<int> values);
DVector dvec(std::initializer_list<double> values);

// A scratch directory that is removed again.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs qtshare (or `binary`) with `args` in dir, standard input at its end.
RunResult run_qtshare(const ScratchDir& dir, const std::string& args = "",
                      const std::string& binary = QTSHARE_BINARY);

// Reads a whole file.
std::string read_file(const std::string& path);

// text with the first occurrence of `from` replaced by `to`; a test failure
// when there is none.
std::string replace_first(std::string text, const std::string& from, const std::string& to);

}  // namespace qt::testing

namespace qt::testing {

// A parameters file in the usual layout: one label line before each value
// (two before the first and before `block`).
struct ParamsText {
  int FT = 1;
  std::string data = "ped.dat";
  std::string output = "out.txt";
  int Indicator = 0;
  std::string positions = "100000 300000 700000";
  std::string alleles = "2 2 2";
  int nmarker = 3;
  int permu = 10;
  int nindiv = 6;
  int block = 5;
  int INDM = 0;
  std::string alpha = "0.05";
  std::string text() const;
};

}  // namespace qt::testing
