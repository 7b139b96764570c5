// Input that breaks the layouts is refused before any output is written:
// one line on standard error naming the file and line, exit status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <functional>
#include <string>

#include "testutil.h"

namespace qt {
namespace {

using testing::ParamsText;
using testing::ScratchDir;

const char* kPedigree =
    "famid id fa mo trait m1a m1b m2a m2b m3a m3b\n"
    "1 11 0 0 0 0 1 0 0 1 1\n"
    "1 12 0 0 0 0 1 1 1 0 0\n"
    "1 13 11 12 1.5 0 0 0 1 0 1\n"
    "2 21 0 0 0 0 0 0 1 1 1\n"
    "2 22 0 0 0 1 1 0 0 0 1\n"
    "2 23 21 22 -0.5 0 1 1 0 1 1\n";


// One faulty input, built from a sound one by up to three edits. The params edit works on the
// fields before the text is made; raw and ped then work on finished text. An aggregate initialised
// in this order, so a new member must be added to every row.
struct Refusal {
  const char* name;
  std::function<void(ParamsText&)> params;     // change to the parameters
  // Needed for faults the fields cannot hold, such as a word where ParamsText keeps an integer, or
  // a file cut off in the middle.
  std::function<std::string(std::string)> raw;  // change to the parameters text
  std::function<std::string(std::string)> ped;  // change to the pedigree text
  // Looked for anywhere in standard error, so a row may leave out the line number or the start of
  // the message.
  const char* message;                          // fragment of the message
};

// Stands for "no change" in the raw and ped columns. An empty std::function would throw when
// called, so each row needs a callable there.
std::string same(std::string s) { return s; }
void keep(ParamsText&) {}

// Each row should break one rule and satisfy the others, or an earlier check answers first. So the
// family rows adjust nindiv to the edited pedigree: 6 lines less the removed child plus 3 new ones
// is 8, and family 1 is named although family 3 has no offspring either. Rows about the test set
// FT to 2, since 0 permutations or equal positions are accepted for estimation. Strings with a
// zero byte give their length, 18 or 6, because a plain literal would end at that byte.
const Refusal kRefusals[] = {
    {"parameters end early", keep, [](std::string s) { return s.substr(0, s.find("Permutations")); }, same,
     "parameters:14: expected the number of permutations (an integer), found the end of the file"},
    {"FT not a number", keep, [](std::string s) { return testing::replace_first(s, "type:\n1", "type:\ntwo"); }, same,
     "parameters:3: expected the analysis type (an integer), found \"two\""},
    {"nmarker is a real", keep, [](std::string s) { return testing::replace_first(s, "markers:\n3", "markers:\n3.0"); }, same,
     "parameters:9: expected the number of markers (an integer of at least 1), found \"3.0\""},
    {"allele count zero", [](ParamsText& p) { p.alleles = "2 0 2"; }, same, same,
     "parameters:13: expected the allele count of marker 2 (an integer of at least 1), found \"0\""},
    {"block zero", [](ParamsText& p) { p.block = 0; }, same, same,
     "parameters:20: expected the markers per block (an integer of at least 1), found \"0\""},
    {"permu zero with the test", [](ParamsText& p) { p.FT = 2; p.permu = 0; }, same, same,
     "parameters:15: expected the number of permutations (an integer of at least 1), found \"0\""},
    {"nindiv below three", [](ParamsText& p) { p.nindiv = 2; }, same, same,
     "parameters:17: expected the number of member lines (an integer of at least 3), found \"2\""},
    {"alpha not finite", [](ParamsText& p) { p.INDM = 1; p.alpha = "nan"; }, same, same,
     "parameters:24: expected the rare-haplotype frequency cut-off (a number), found \"nan\""},
    {"alpha missing", [](ParamsText& p) { p.INDM = 1; p.alpha = ""; }, same, same,
     "expected the rare-haplotype frequency cut-off (a number), found the end of the file"},
    {"position not a number", [](ParamsText& p) { p.positions = "100000 3e5x 700000"; }, same, same,
     "parameters:11: expected the position of marker 2 (a number), found \"3e5x\""},
    {"positions decrease", [](ParamsText& p) { p.positions = "100000 700000 300000"; }, same, same,
     "parameters:11: expected the position of marker 3 at or after the position of marker 2"},
    {"positions all equal with the test", [](ParamsText& p) { p.FT = 2; p.positions = "0 0 0"; }, same, same,
     "parameters:11: expected marker positions that increase somewhere (the test measures shared lengths between "
     "them), found all 3 markers at position 0"},
    {"positions all at the largest numbers", [](ParamsText& p) { p.FT = 2; p.positions = "1.7e308 1.7e308 1.7e308"; },
     same, same, "found all 3 markers at position 1.7e+308"},
    {"fewer member lines", [](ParamsText& p) { p.nindiv = 7; }, same, same,
     "ped.dat:8: expected 7 member lines (the count given in parameters), found only 6"},
    {"a member count near the largest int", [](ParamsText& p) { p.nindiv = 2147483647; }, same, same,
     "ped.dat:8: expected 2147483647 member lines (the count given in parameters), found only 6"},
    {"short member line", keep, same, [](std::string s) { return testing::replace_first(s, "0 0 1 1\n1 12", "0 0 1\n1 12"); },
     "ped.dat:2: expected 11 fields (5 + 2 per marker for 3 markers), found 10"},
    {"long member line", keep, same, [](std::string s) { return testing::replace_first(s, "-0.5 0 1 1 0 1 1", "-0.5 0 1 1 0 1 1 0"); },
     "ped.dat:7: expected 11 fields (5 + 2 per marker for 3 markers), found 12"},
    {"field not an integer", keep, same, [](std::string s) { return testing::replace_first(s, "1 13 11 12", "1 13 1.1 12"); },
     "ped.dat:4: expected an integer in field 3, found \"1.1\""},
    {"family number not an integer", keep, same, [](std::string s) { return testing::replace_first(s, "1 13 11 12", "1a 13 11 12"); },
     "ped.dat:4: expected the family number (an integer), found \"1a\""},
    {"last unused field not an integer", keep, same, [](std::string s) { return testing::replace_first(s, "1 13 11 12", "1 13 11 1e2"); },
     "ped.dat:4: expected an integer in field 4, found \"1e2\""},
    {"allele of two digits", keep, same, [](std::string s) { return testing::replace_first(s, "2 22 0 0 0 1 1", "2 22 0 0 0 1 10"); },
     "ped.dat:6: expected an allele of marker 1 from -1 to 1, found \"10\""},
    {"trait not a number", keep, same, [](std::string s) { return testing::replace_first(s, "1.5", "high"); },
     "ped.dat:4: expected the trait value (a finite number), found \"high\""},
    {"trait infinite", keep, same, [](std::string s) { return testing::replace_first(s, "1.5", "inf"); },
     "ped.dat:4: expected the trait value (a finite number), found \"inf\""},
    {"allele too large", keep, same, [](std::string s) { return testing::replace_first(s, "2 22 0 0 0 1 1", "2 22 0 0 0 1 2"); },
     "ped.dat:6: expected an allele of marker 1 from -1 to 1, found \"2\""},
    {"a lone minus as the line's last allele", keep, same, [](std::string s) { return testing::replace_first(s, "-0.5 0 1 1 0 1 1\n", "-0.5 0 1 1 0 1 -\n"); },
     "ped.dat:7: expected an allele of marker 3 from -1 to 1, found \"-\""},
    {"a zero byte after the line's last allele", keep, same,
     [](std::string s) { return testing::replace_first(s, "-0.5 0 1 1 0 1 1\n", std::string("-0.5 0 1 1 0 1 1\0\n", 18)); },
     "ped.dat:7: expected an allele of marker 3 from -1 to 1, found \"1\\x00\""},
    {"allele below -1", keep, same, [](std::string s) { return testing::replace_first(s, "2 21 0 0 0 0 0 0 1 1 1", "2 21 0 0 0 0 0 0 1 -2 1"); },
     "ped.dat:5: expected an allele of marker 3 from -1 to 1, found \"-2\""},
    {"single-member family", [](ParamsText& p) { p.nindiv = 7; }, same,
     [](std::string s) { return s + "3 31 0 0 0 0 0 0 0 0 0\n"; },
     "ped.dat: family 3 (number 3 in the file) has a single member line"},
    {"family without offspring", [](ParamsText& p) { p.nindiv = 5; }, same,
     [](std::string s) { return testing::replace_first(s, "2 23 21 22 -0.5 0 1 1 0 1 1\n", ""); },
     "ped.dat: family 2 (number 2 in the file) has no offspring"},
    {"family without offspring mid-file", [](ParamsText& p) { p.nindiv = 8; }, same,
     [](std::string s) { return testing::replace_first(s, "1 13 11 12 1.5 0 0 0 1 0 1\n", "") + "3 31 0 0 0 0 0 0 0 0 0\n3 32 0 0 0 0 0 0 0 0 0\n3 33 0 0 0 0 0 0 0 0 0\n"; },
     "ped.dat: family 1 (number 1 in the file) has no offspring"},
    {"marker count the values do not bear out", keep,
     [](std::string s) { return testing::replace_first(s, "markers:\n3", "markers:\n280300000"); }, same,
     "parameters:12: expected the position of marker 4 (a number), found \"Alleles:\""},
    {"unprintable bytes in a field", keep, same,
     [](std::string s) { return testing::replace_first(s, "1.5", std::string("1\0\x1b[2J", 6)); },
     "expected the trait value (a finite number), found \"1\\x00\\x1b[2J\""},
    {"output is the pedigree file", [](ParamsText& p) { p.output = "ped.dat"; }, same, same,
     "parameters:5: expected an output file name that names none of the run's inputs and not mergerare.txt, "
     "found \"ped.dat\", the pedigree data file"},
    {"output is the pedigree file by another path", [](ParamsText& p) { p.output = "./sub/../ped.dat"; }, same,
     same, "found \"./sub/../ped.dat\", the pedigree data file"},
    {"output is the parameters file", [](ParamsText& p) { p.output = "parameters"; }, same, same,
     "found \"parameters\", the parameters file"},
    {"output is the merged table", [](ParamsText& p) { p.INDM = 1; p.output = "mergerare.txt"; }, same, same,
     "found \"mergerare.txt\", the merged table that merging writes"},
    {"output is the run log", [](ParamsText& p) { p.output = "qtshare.log"; }, same, same,
     "found \"qtshare.log\", the run log that --two-sided and --adaptive write"},
    {"output is the record", [](ParamsText& p) { p.output = ".qtshare.record"; }, same, same,
     "found \".qtshare.record\", the record that every run writes of its results"},
    {"output is a folder", [](ParamsText& p) { p.output = "."; }, same, same,
     "parameters:5: expected an output file name, not a folder's, found \".\", a directory"},
};

// Runs the whole program once per row in a fresh directory, so no file left by one case can
// satisfy or spoil the next.
TEST(Refusals, BadInputEndsWithAClearMessageAndNoOutput) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    ParamsText p;
    // Must come before p.text(), which takes the fields as they are at the call.
    r.params(p);
    dir.write("parameters", r.raw(p.text()));
    // Written for the parameter faults too, so that an absent pedigree file cannot be the reason
    // for the refusal.
    dir.write("ped.dat", r.ped(kPedigree));
    const testing::RunResult res = testing::run_qtshare(dir);
    EXPECT_EQ(res.status, 1);
    // The message belongs on standard error; anything on standard output would mean that the run
    // had begun to report.
    EXPECT_EQ(res.out, "");
    // rfind with position 0 can match at the start alone, so this asks whether the text begins
    // with the prefix without searching the rest.
    EXPECT_EQ(res.err.rfind("qtshare: ", 0), 0u) << res.err;
    EXPECT_NE(res.err.find(r.message), std::string::npos) << res.err;
    // Covers the rows that keep the default output name. Where a row names an input as the output,
    // the comparisons of the two inputs below do this work.
    EXPECT_FALSE(dir.exists("out.txt"));
    // Matters for the rows with INDM at 1, where merging would write this table.
    EXPECT_FALSE(dir.exists("mergerare.txt"));
    EXPECT_EQ(dir.read("parameters"), r.raw(p.text()));  // inputs are never written
    // The edits depend on nothing but their argument, so calling one again gives the very text
    // that was written. This catches a run that overwrote its pedigree through an output name such
    // as ./sub/../ped.dat.
    EXPECT_EQ(dir.read("ped.dat"), r.ped(kPedigree));
  }
}

// Only regular files are read: a directory, a FIFO or a device would hang the
// reader or feed it without end.
TEST(Refusals, InputsThatAreNotRegularFiles) {
  // The first row puts the wrong kind of file at parameters itself; the others give a sound
  // parameters file that names the wrong kind as its data.
  struct Case {
    const char* data;     // the pedigree data file named in parameters
    bool parameters_dir;  // parameters is a directory
    const char* message;
  };
  // Messages are whole lines with their newline, since they are compared for equality. /dev/zero
  // would supply bytes without end, and the FIFO has no writer, so an ordinary open for reading
  // would block.
  const Case cases[] = {
      {"ped.dat", true, "qtshare: parameters: expected a regular file, found a directory\n"},
      {"/dev/zero", false, "qtshare: /dev/zero: expected a regular file, found a character device\n"},
      {"fifo", false, "qtshare: fifo: expected a regular file, found a FIFO\n"},
      {"sub", false, "qtshare: sub: expected a regular file, found a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    ScratchDir dir;
    ParamsText p;
    p.data = c.data;
    // With a directory under this name no parameters text can be written, so p.data goes unused in
    // that row.
    if (c.parameters_dir)
      std::filesystem::create_directory(dir.path() + "/parameters");
    else
      dir.write("parameters", p.text());
    // The folder and the FIFO are made for every row, used or not, which keeps the rows free of
    // setup of their own.
    std::filesystem::create_directory(dir.path() + "/sub");
    // An assertion that ends the test, because without the FIFO its row would meet a file that
    // does not exist and get another message.
    ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    const testing::RunResult res = testing::run_qtshare(dir);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.out, "");
    // Equality also shows that nothing else was printed, unlike the search for a fragment in the
    // table of refusals above.
    EXPECT_EQ(res.err, c.message);
    EXPECT_FALSE(dir.exists("out.txt"));
  }
}

// Unlike the refusals above, these messages are expected on standard output, still with status 1.
// One directory serves both runs: empty at first, so parameters is reported, then with parameters
// in place, so the run gets as far as ped.dat.
TEST(Refusals, MissingFilesPrintTheirMessageAndFail) {
  ScratchDir dir;
  testing::RunResult res = testing::run_qtshare(dir);
  EXPECT_EQ(res.out, "can't open the file parameters for reading in current directory\n");
  EXPECT_EQ(res.status, 1);
  dir.write("parameters", ParamsText().text());
  res = testing::run_qtshare(dir);
  EXPECT_EQ(res.out, "can't open the file ped.dat for reading in current directory\n");
  EXPECT_EQ(res.status, 1);
}

// A name with an escape sequence is shown as \xHH, like every other message's.
TEST(Refusals, UnprintableFileNamesAreEscaped) {
  // The data file is not created, so the name comes back in the message for a file that can't be
  // opened. In the literal, \x1b ends at the bracket, which is no hexadecimal digit; the expected
  // text has a doubled backslash and so holds the four printable characters instead of the escape
  // byte.
  ScratchDir dir;
  ParamsText p;
  p.data = "ped\x1b[2J.dat";
  dir.write("parameters", p.text());
  const testing::RunResult res = testing::run_qtshare(dir);
  EXPECT_EQ(res.out, "can't open the file ped\\x1b[2J.dat for reading in current directory\n");
  EXPECT_EQ(res.status, 1);
}

// The name has 154 characters, 150 and the suffix, which is below the usual limit of 255 bytes for
// a file name. The open therefore fails because the file is absent, and the message must repeat
// the name in full.
TEST(Refusals, LongFileNamesAreNotCut) {
  ScratchDir dir;
  ParamsText p;
  p.data = std::string(150, 'd') + ".dat";
  dir.write("parameters", p.text());
  const testing::RunResult res = testing::run_qtshare(dir);
  EXPECT_EQ(res.out, "can't open the file " + p.data + " for reading in current directory\n");
}

// Arithmetic that leaves the finite numbers stops the run with a message
// naming the value, instead of printing p-values that mean nothing.  The
// haplotype table has been staged by then; it is not put in place without
// its report, so an earlier output file stays as it was and no staged copy
// is left.
TEST(Refusals, ArithmeticThatIsNotFinite) {
  // The message is compared with the start of standard error, so a row may stop before the
  // details.
  struct Case {
    const char* name;
    std::function<void(ParamsText&)> params;
    std::function<std::string(std::string)> ped;
    const char* message;
  };
  // Two traits of 1.7e308 sum to 3.4e308, past the largest double of about 1.8e308, so centring
  // fails. A single 1e308 leaves the sum finite, and the fault shows later, at the statistic. The
  // positions are finite and increase, so the parameters reader accepts them and they too get as
  // far as the statistic.
  const Case cases[] = {
      {"traits whose sum overflows", keep,
       [](std::string s) { return testing::replace_first(testing::replace_first(s, "1.5", "1.7e308"), "-0.5", "1.7e308"); },
       "qtshare: the offspring traits cannot be centred on their mean in finite arithmetic: trait "
       "1.6999999999999999e+308 of offspring 1 in family 1 (the traits sum to inf); rescale the trait\n"},
      {"a trait near the largest number", keep,
       [](std::string s) { return testing::replace_first(s, "1.5", "1e308"); },
       "qtshare: the statistic at marker 1 is not a finite number"},
      {"positions near the largest number", [](ParamsText& p) { p.positions = "1.6e308 1.65e308 1.7e308"; }, same,
       "qtshare: the statistic at marker 1 is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ParamsText p;
    // The statistic belongs to the test, so estimation alone would not reach these messages. Set
    // before the row's edit, which may still change it.
    p.FT = 2;
    c.params(p);
    dir.write("parameters", p.text());
    dir.write("ped.dat", c.ped(kPedigree));
    // Stands in for the result of an earlier run. If the name were free, a table put in place too
    // early could be seen, but not the loss of an older one.
    dir.write(p.output, "an earlier run's table\n");
    const testing::RunResult res = testing::run_qtshare(dir);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err.rfind(c.message, 0), 0u) << res.err;
    // The word comes from the heading of the report, so its absence shows that no p-values were
    // announced before the stop.
    EXPECT_EQ(res.out.find("pvalues"), std::string::npos) << res.out;
    EXPECT_EQ(dir.read(p.output), "an earlier run's table\n");
    // The staged copy lies beside the output under a hidden name, .out.txt.partial for out.txt. A
    // change of that naming must be made here too, or the check passes without testing anything.
    EXPECT_FALSE(dir.exists("." + p.output + ".partial"));
  }
}

// Configurations that would not fit stop the run before memory runs out, or
// before testing genotype pairs would take hours, naming the block and the
// family.  Three markers of 8 alleles with both parents untyped and a
// heterozygous child give about 1.7 million configurations (54 MB of codes).
TEST(Refusals, ConfigurationsPastTheBudget) {
  // Each row gives one family of two parents and a child. The alleles string is the allele count
  // of each marker, while parents holds the genotypes, with -1 for an untyped allele.
  struct Case {
    const char* name;
    const char* args;
    const char* alleles;
    const char* parents;  // the alleles of each parent at every marker
    // 1 for input that is refused during the run, 2 for a command line that cannot be understood.
    int status;
    const char* message;
  };
  // A marker of n alleles has n(n+1)/2 unordered genotypes: 500500 for 1000 alleles, and two
  // untyped parents give 500500 squared, 250500250000 pairs. For 2^31 - 1 alleles one parent has
  // 2^61 - 2^30 genotypes; the product would not fit in 64 bits, so the message shows the two
  // factors. A third of 30 MiB is 10 MiB, but a third of 2 bytes is 0 in whole numbers, and the
  // message shows that the limit is then held at 1.
  const Case cases[] = {
      {"a third of --max-memory", "--max-memory 30M", "8 8 8", "-1 -1 -1 -1 -1 -1", 1,
       "qtshare: block 1 (markers 1-3): family 1: the compatible configurations of the block need more than "
       "the 10 MiB they may use (a third of --max-memory 30 MiB); use a smaller block\n"},
      {"a 1000-allele marker with untyped parents", "", "1000 2 2", "-1 -1 0 1 0 1", 1,
       "qtshare: block 1 (markers 1-3): family 1 at marker 1: its parents' missing genotypes at a marker of "
       "1000 alleles leave 250500250000 genotype pairs to test, more than 67108864; type the parents or merge "
       "rare alleles of this marker\n"},
      {"a budget of two bytes is still a limit", "--max-memory 2", "8 8 8", "-1 -1 -1 -1 -1 -1", 1,
       "qtshare: block 1 (markers 1-3): family 1: the compatible configurations of the block need more than "
       "the 1 bytes they may use (a third of --max-memory 2 bytes); use a smaller block\n"},
      {"a marker of 2^31 - 1 alleles with untyped parents", "", "2147483647 2 2", "-1 -1 0 1 0 1", 1,
       "qtshare: block 1 (markers 1-3): family 1 at marker 1: its parents' missing genotypes at a marker of "
       "2147483647 alleles leave 2305843008139952128 x 2305843008139952128 genotype pairs to test, more than "
       "67108864; type the parents or merge rare alleles of this marker\n"},
      {"a size that is none", "--max-memory 12X", "8 8 8", "-1 -1 -1 -1 -1 -1", 2,
       "qtshare: --max-memory: expected a size such as 4G, 500M or a byte count, found \"12X\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ParamsText p;
    // Must agree with the three member lines written below, or the count would be refused before
    // the configurations are looked at.
    p.nindiv = 3;
    p.alleles = c.alleles;
    dir.write("parameters", p.text());
    // Both parents get the same genotypes, and the child is heterozygous 0 1 at all three markers,
    // which fits any allele count of at least 2.
    dir.write("ped.dat", std::string("famid id fa mo trait m1a m1b m2a m2b m3a m3b\n") + "1 11 0 0 0 " + c.parents +
                             "\n1 12 0 0 0 " + c.parents + "\n1 13 11 12 1.5 0 1 0 1 0 1\n");
    const testing::RunResult res = testing::run_qtshare(dir, c.args);
    EXPECT_EQ(res.status, c.status);
    // Compares the first line with its newline, so more lines may follow. If there is no newline,
    // npos + 1 wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(res.err.substr(0, res.err.find('\n') + 1), c.message);
    EXPECT_FALSE(dir.exists("out.txt"));
  }
}

// Blocks whose configurations fit alone but not all at once give way and run
// again one at a time: the run is the one-thread run, byte for byte.  Eight
// blocks of two 8-allele markers, parents untyped: about 0.5 MB of codes
// each, against a shared third of 2 MB.
TEST(Refusals, BlocksThatGiveWayToOthersMemory) {
  // The fields are filled by hand because the number of markers differs from the default three;
  // the count, the positions, the allele counts and the pedigree columns must all agree on 16.
  ParamsText p;
  p.nmarker = 16;
  // The defaults are for three markers and must go before the loop appends, or the lists would
  // hold 19 values.
  p.positions = p.alleles = "";
  std::string header = "famid id fa mo trait", parents, child;
  // Counts from 1, so the positions run from 100000 to 1600000 in increasing order, as the reader
  // demands. Each round also adds two columns to the header and to every member, for 5 + 32 = 37
  // fields.
  for (int m = 1; m <= 16; ++m) {
    p.positions += std::to_string(100000 * m) + " ";
    p.alleles += "8 ";
    header += " m" + std::to_string(m) + "a m" + std::to_string(m) + "b";
    parents += " -1 -1";
    child += " 0 1";
  }
  p.nindiv = 3;
  // Two markers to a block make eight blocks, as many as the threads of the second run, so all of
  // them can compete for the memory at once.
  p.block = 2;
  const std::string ped = header + "\n1 11 0 0 0" + parents + "\n1 12 0 0 0" + parents + "\n1 13 11 12 1.5" + child + "\n";
  std::string table[2];
  // A third of 2M is about 0.7 MB. One block of about 0.5 MB fits in it, while eight together need
  // about 4 MB, so the second run has to make blocks wait and the first does not.
  const char* args[2] = {"--threads 1 --max-memory 2M", "--threads 8 --max-memory 2M"};
  for (int t = 0; t < 2; ++t) {
    // A directory for each run, so the second table cannot be one left behind by the first.
    ScratchDir dir;
    dir.write("parameters", p.text());
    dir.write("ped.dat", ped);
    const testing::RunResult res = testing::run_qtshare(dir, args[t]);
    // Giving way must not surface as a refusal: running short because of other blocks is no fault
    // of the input.
    EXPECT_EQ(res.status, 0) << args[t] << res.err;
    table[t] = dir.read("out.txt");
  }
  // Two empty tables would be equal as well, so the comparison below proves something only
  // together with this.
  EXPECT_FALSE(table[0].empty());
  EXPECT_EQ(table[0], table[1]);
}

// A device named as the output file is written as it is, never replaced:
// /dev/null takes the results, /dev/full refuses them, and both stay devices.
TEST(Refusals, DevicesAsTheOutputFile) {
  // The message is the whole of standard error, so the empty one for /dev/null means that the run
  // must be silent there.
  struct Case {
    const char* output;
    int status;
    const char* message;
  };
  // /dev/null accepts and drops what is written. /dev/full answers each write with "no space left
  // on device", which gives a write error without filling a disk.
  for (const Case& c : {Case{"/dev/null", 0, ""},
                        Case{"/dev/full", 1, "qtshare: cannot write the haplotype table to '/dev/full': No space left on device\n"}}) {
    SCOPED_TRACE(c.output);
    ScratchDir dir;
    ParamsText p;
    p.output = c.output;
    dir.write("parameters", p.text());
    dir.write("ped.dat", kPedigree);
    const testing::RunResult res = testing::run_qtshare(dir);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.err, c.message);
    // Looked at after the run and by path: had a finished file been renamed over the device, the
    // path would now lead to a regular file.
    struct stat st;
    // Ends the test on failure, since st would otherwise be read without having been filled in.
    ASSERT_EQ(stat(c.output, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

}  // namespace
}  // namespace qt
