// The VCF reader on the text form and on a BCF written from it by htslib.
#include <gtest/gtest.h>

#if QTSHARE_IMPORT_HTSLIB
#include <htslib/bgzf.h>
#include <htslib/vcf.h>

#include <fstream>
#include <iterator>

#include "error.h"
#include "testutil.h"
#include "vcf.h"

namespace qt::import {
namespace {

const char* kVcf =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=2>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts2\ts3\n"
    "2\t150\tv1\tA\tT\t.\tPASS\t.\tGT\t0/1\t1|1\t./.\n"
    "2\t250\t.\tC\tG,TT\t.\tPASS\t.\tGT\t2/1\t0/.\t0/0\n"
    "2\t350\tv3\tG\tA\t.\tPASS\t.\tGT\t0/0\t0/1\t1\n";

// VCF text to BCF through htslib.
void to_bcf(const std::string& from, const std::string& to) {
  htsFile* in = hts_open(from.c_str(), "r");
  htsFile* out = hts_open(to.c_str(), "wb");
  ASSERT_TRUE(in && out);
  bcf_hdr_t* hdr = bcf_hdr_read(in);
  ASSERT_EQ(bcf_hdr_write(out, hdr), 0);
  bcf1_t* rec = bcf_init();
  while (bcf_read(in, hdr, rec) == 0) ASSERT_EQ(bcf_write(out, hdr, rec), 0);
  bcf_destroy(rec);
  bcf_hdr_destroy(hdr);
  hts_close(in);
  hts_close(out);
}

TEST(ImportVcf, TextAndBcfGiveTheSameCalls) {
  qt::testing::ScratchDir dir;
  dir.write("a.vcf", kVcf);
  const std::string vcf = dir.path() + "/a.vcf", bcf = dir.path() + "/a.bcf";
  to_bcf(vcf, bcf);
  EXPECT_EQ(read_vcf_samples(bcf), (std::vector<std::string>{"s1", "s2", "s3"}));
  Selection sel;
  sel.chrom = "2";
  sel.to = 300;
  // Requested: s3, nobody, s1 (s2 is not asked for).
  for (const std::string& file : {vcf, bcf}) {
    const std::vector<Variant> v = read_vcf(file, sel, {2, -1, 0});
    ASSERT_EQ(v.size(), 2u) << file;
    EXPECT_EQ(v[0].id, "v1");
    EXPECT_EQ(v[0].pos, 150);
    EXPECT_EQ(v[0].alleles, (std::vector<std::string>{"A", "T"}));
    EXPECT_EQ(v[0].calls, (std::vector<std::int16_t>{-1, -1, -1, -1, 0, 1})) << file;
    EXPECT_EQ(v[1].id, "2:250");
    EXPECT_EQ(v[1].alleles, (std::vector<std::string>{"C", "G", "TT"}));
    EXPECT_EQ(v[1].calls, (std::vector<std::int16_t>{0, 0, -1, -1, 2, 1})) << file;
  }
  // The haploid call of s3 at v3: line 7 of the text, record 3 of the BCF.
  sel.to = -1;
  const std::vector<std::pair<std::string, std::string>> where = {{vcf, ":7:"}, {bcf, ":3:"}};
  for (const auto& [file, at] : where) {
    try {
      read_vcf(file, sel, {2});
      ADD_FAILURE() << "a haploid call was accepted in " << file;
    } catch (const ImportError& e) {
      EXPECT_EQ(std::string(e.what()), file + at + " expected a diploid genotype for sample \"s3\" at \"v3\", found 1 allele (one allele is read only on X)");
    }
  }
}

// Names that the header does not declare (the contig, an INFO key, a
// FILTER value, a FORMAT key): htslib adds a header line for each and reads
// the records, so the calls are those of the declared file, and the reader
// counts the names it let pass, in the order of the record's columns.
TEST(ImportVcf, UndeclaredNamesAreReadAndCounted) {
  qt::testing::ScratchDir dir;
  using qt::testing::replace_first;
  std::string text = replace_first(kVcf, "##contig=<ID=2>\n", "");
  text = replace_first(text, "\tPASS\t.\tGT\t0/1", "\tq10\tDP=4\tGT:AD\t0/1:3");
  dir.write("a.vcf", kVcf);
  dir.write("u.vcf", text);
  // The same text as a bgzip file, written by htslib.
  const std::string gz = dir.path() + "/u.vcf.gz";
  BGZF* out = bgzf_open(gz.c_str(), "w");
  ASSERT_TRUE(out);
  ASSERT_EQ(bgzf_write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(bgzf_close(out), 0);
  Selection all;
  all.chrom = "2";
  all.to = 300;
  const OpenedInput declared = open_vcf(dir.path() + "/a.vcf", all, {0, 1, 2}, false);
  EXPECT_TRUE(declared.notes.empty());
  for (const std::string& file : {dir.path() + "/u.vcf", gz}) {
    Selection sel;
    sel.chrom = "2";
    sel.to = 300;  // the third record holds a haploid call
    const std::vector<Variant> v = read_vcf(file, sel, {0, 1, 2});
    ASSERT_EQ(v.size(), 2u) << file;
    EXPECT_EQ(v[0].chrom, "2");
    EXPECT_EQ(v[0].calls, (std::vector<std::int16_t>{0, 1, 1, 1, -1, -1})) << file;
    EXPECT_EQ(v[1].calls, (std::vector<std::int16_t>{2, 1, 0, -1, 0, 0})) << file;
    Selection again;
    again.chrom = "2";
    again.to = 300;
    const OpenedInput in = open_vcf(file, again, {0, 1, 2}, false);
    ASSERT_EQ(in.notes.size(), 1u) << file;
    EXPECT_EQ(in.notes[0], "warning: " + file +
                               ": 4 names that the records use are not declared in the header (contig \"2\", FILTER "
                               "\"q10\", INFO \"DP\", FORMAT \"AD\"): htslib warned of each and read the records");
  }
}

// A bgzip file (.vcf.gz or BCF) cut short: at the boundary of its last data
// block (only the end-of-file block lost), or inside that block.
TEST(ImportVcf, TruncatedBgzipFilesAreNamedSo) {
  qt::testing::ScratchDir dir;
  dir.write("a.vcf", kVcf);
  const std::string vcf = dir.path() + "/a.vcf", gz = dir.path() + "/a.vcf.gz", bcf = dir.path() + "/a.bcf";
  to_bcf(vcf, bcf);
  // The .vcf.gz in two data blocks, the header and the records, whose
  // places htslib's own offsets give.
  const std::string text = kVcf;
  const std::size_t header_end = text.find("\n2\t150") + 1;
  BGZF* out = bgzf_open(gz.c_str(), "w");
  ASSERT_TRUE(out);
  ASSERT_EQ(bgzf_write(out, text.data(), header_end), static_cast<ssize_t>(header_end));
  ASSERT_EQ(bgzf_flush(out), 0);
  const long second = static_cast<long>(bgzf_tell(out) >> 16);
  ASSERT_EQ(bgzf_write(out, text.data() + header_end, text.size() - header_end),
            static_cast<ssize_t>(text.size() - header_end));
  ASSERT_EQ(bgzf_close(out), 0);
  std::ifstream whole(gz, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  const long data_end = static_cast<long>(bytes.size()) - 28;  // before the end-of-file block
  const std::string tail = ": the file was truncated (written or copied only in part); compress or copy it again";
  struct Case {
    std::string from;
    long keep;
    std::string found;
  };
  const std::vector<Case> cases = {
      {gz, data_end, "no end-of-file block after its 2 whole BGZF blocks"},
      {gz, data_end - 5,
       "the file cut short inside the BGZF block at byte " + std::to_string(second) + " (" +
           std::to_string(data_end - 5 - second) + " of its " + std::to_string(data_end - second) + " bytes)"},
      {gz, second + 10, "the file cut short inside the BGZF block at byte " + std::to_string(second) +
                            " (10 bytes of its header)"},
      {bcf, -28, "no end-of-file block after its 1 whole BGZF block"},
  };
  for (const Case& c : cases) {
    std::ifstream from(c.from, std::ios::binary);
    std::string cut((std::istreambuf_iterator<char>(from)), std::istreambuf_iterator<char>());
    cut.resize(static_cast<std::size_t>(c.keep >= 0 ? c.keep : static_cast<long>(cut.size()) + c.keep));
    const std::string file = dir.path() + "/cut" + (c.from == bcf ? ".bcf" : ".vcf.gz");
    dir.write(file.substr(dir.path().size() + 1), cut);
    for (int reader = 0; reader < 2; ++reader) {
      try {
        Selection sel;
        if (reader == 0)
          read_vcf_samples(file);
        else
          read_vcf(file, sel, {0});
        ADD_FAILURE() << "a truncated file was read: " << c.found;
      } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()),
                  file + ": expected a bgzip file that ends with its BGZF end-of-file block, found " + c.found + tail);
      }
    }
  }
  // The complete files are read.
  for (const std::string& file : {gz, bcf}) {
    Selection sel;
    EXPECT_EQ(read_vcf(file, sel, {0}).size(), 3u) << file;
  }
}

}  // namespace
}  // namespace qt::import

#else

TEST(ImportVcf, NeedsHtslib) { GTEST_SKIP() << "htslib is not installed (Debian package libhts-dev)"; }

#endif
