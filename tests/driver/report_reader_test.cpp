// Reading back the result report of a finished run: the values as printed,
// and a one-line refusal naming the file and the line of a faulty report.
#include <gtest/gtest.h>

#include "driver/report_reader.h"

namespace qt {
namespace {

const std::string kTable = "haplotype table\n1 0.5\n";

TEST(ReportReader, ReadsTheValuesAsPrinted) {
  const Report r = parse_report(
      kTable + "\n\nThe pvalues of the tests\n\n1th marker  0.375000\n2th marker  0.000000\nOverall     1.000000\n",
      "result.txt", 2);
  EXPECT_EQ(r.pvalues, (std::vector<std::string>{"0.375000", "0.000000"}));
  EXPECT_EQ(r.overall, "1.000000");
}

// A run with --core-markers writes NA for the markers it did not test.
TEST(ReportReader, ReadsUntestedMarkersAsNA) {
  const Report r = parse_report(
      kTable + "\n\nThe pvalues of the tests\n\n1th marker  NA\n2th marker  0.250000\nOverall     0.500000\n",
      "result.txt", 2);
  EXPECT_EQ(r.pvalues, (std::vector<std::string>{"NA", "0.250000"}));
  EXPECT_EQ(r.overall, "0.500000");
}

TEST(ReportReader, RefusesFaultyReports) {
  const std::string head = kTable + "\n\nThe pvalues of the tests\n\n";  // the report starts on line 7
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {kTable, "result.txt: expected the report \"The pvalues of the tests\" after the haplotype table, found none"},
      {head + "1th marker  0.5\n",
       "result.txt:8: expected \"2th marker  <p-value>\" for marker 2 of 2, found the end of the file"},
      {head + "1th marker  0.5\n2th marker  0.25\n",
       "result.txt:9: expected \"Overall     <p-value>\", found the end of the file"},
      {head + "1th marker  0.5\n3th marker  0.25\n",
       "result.txt:8: expected \"2th marker  <p-value>\" for marker 2 of 2, found \"3th marker  0.25\""},
      {head + "1th marker  1.5\n", "result.txt:7: expected \"1th marker  <p-value>\" for marker 1 of 2, found \"1th marker  1.5\""},
      {head + "1th marker  -nan\n", "result.txt:7: expected \"1th marker  <p-value>\" for marker 1 of 2, found \"1th marker  -nan\""},
      {head + "1th marker  0.5 x\n", "result.txt:7: expected \"1th marker  <p-value>\" for marker 1 of 2, found \"1th marker  0.5 x\""},
      {head + "1th marker  na\n", "result.txt:7: expected \"1th marker  <p-value>\" for marker 1 of 2, found \"1th marker  na\""},
      // The overall p-value is always a number: some marker was tested.
      {head + "1th marker  NA\n2th marker  0.25\nOverall     NA\n",
       "result.txt:9: expected \"Overall     <p-value>\", found \"Overall     NA\""},
      {head + "1th marker  0.5\n2th marker  0.25\nOverall     \n",
       "result.txt:9: expected \"Overall     <p-value>\", found \"Overall     \""},
  };
  for (const auto& c : cases) {
    try {
      parse_report(c.text, "result.txt", 2);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ReportError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace qt
