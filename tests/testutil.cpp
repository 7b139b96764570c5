/*
 * Test fixtures are built here: one-based vectors, a temporary folder that lives as long as its
 * ScratchDir, and a parameters text put together from the fields of ParamsText. A program run goes
 * through the shell inside such a folder. Its two output streams are caught in hidden files there,
 * read back into the RunResult and then deleted, so that they don't mix with the files the run
 * leaves.
 */
#include "testutil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qt::testing {

IVector ivec(std::initializer_list<int> values) {
  IVector v = ivector(1, static_cast<int>(values.size()));
  int i = 1;
  for (int x : values) v[i++] = x;
  return v;
}

DVector dvec(std::initializer_list<double> values) {
  DVector v = dvector(1, static_cast<int>(values.size()));
  int i = 1;
  for (double x : values) v[i++] = x;
  return v;
}

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the six X's in place, so tmpl holds the real folder name afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "qtshare-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Without owner rights on the folder its entries could not be deleted; errors go to ec, since a
  // destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << text;
}

std::string ScratchDir::read(const std::string& name) const { return read_file(path_ + "/" + name); }

bool ScratchDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replace_first(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE records a failure but does not stop, and replace() at npos would throw.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

RunResult run_qtshare(const ScratchDir& dir, const std::string& args, const std::string& binary) {
  const std::string out = dir.path() + "/.stdout", err = dir.path() + "/.stderr";
  const std::string cmd = "cd '" + dir.path() + "' && '" + binary + "' " + args + " </dev/null >'" + out +
                          "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // system() returns a wait status: an exit with 3 is decoded to 3, and a shell that did not exit
  // normally gives -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace qt::testing

namespace qt::testing {

std::string ParamsText::text() const {
  // With the defaults the fifth line reads "ped.dat out.txt".
  std::string s = "qtshare parameters\nAnalysis type:\n" + std::to_string(FT) +
                  "\nData file and output file:\n" + data + " " + output +
                  "\nIndicator:\n" + std::to_string(Indicator) + "\nNumber of markers:\n" +
                  std::to_string(nmarker) + "\nPositions:\n" + positions + "\nAlleles:\n" + alleles +
                  "\nPermutations:\n" + std::to_string(permu) + "\nMember lines:\n" +
                  std::to_string(nindiv) + "\nEstimation\nMarkers per block:\n" +
                  std::to_string(block) + "\nMerge:\n" + std::to_string(INDM) + "\n";
  if (INDM == 1) s += "Cut-off:\n" + alpha + "\n";
  return s;
}

}  // namespace qt::testing
