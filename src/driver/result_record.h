// .qtshare.record: what made the results in a run folder.  Every run that
// puts its files in place writes it, last, beside them: the test and its
// options, the permutations done, the checksums of the inputs (parameters
// and the pedigree data file) and of every file the run wrote.  The files
// cannot all be renamed at once, so the pairing is made checkable instead:
// the earlier record goes before the first new file lands and the new one
// lands after the last, naming each file's checksum.  A folder whose record
// is missing, or names other inputs or other files, holds a result that this
// record does not describe, and the tools that read results refuse it.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "association/permutation.h"

namespace qt {

inline const char* const kRecordName = ".qtshare.record";

// Remembers the checksums of the accepted input (and the output file and
// permutations its parameters name), and has the next commit_outputs write
// the record of the run (fails the run when the earlier record cannot be
// removed or the new one cannot be written).  `sexes` is the sexes file of a
// run on the X chromosome, an input as the pedigree is; empty for none (the
// record then has no line of it).
void record_run_inputs(const std::string& parameters, const std::string& pedigree, const std::string& output,
                       int permu, const std::string& sexes = "");

// What the test did, for the record: set when the test has run.
void record_test(const PermutationOptions& options, int done);

// A record read back and checked against its folder.
struct ResultRecord {
  std::string test;       // "one-sided" or "two-sided"
  long adaptive = 0;      // H of --adaptive, 0 without
  long permutations = 0;  // done
  long permu = 0;         // asked for by the parameters file
};

// What is wrong with a folder's result and its record, said whole.
struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads DIR/.qtshare.record and checks that it describes the folder: the
// parameters file, the pedigree data file (named `pedigree` by the
// parameters), the sexes file of a run on X, the output file `output` and
// qtshare.log, each as it is now.
// Throws RecordError naming the file that differs or the line that is wrong.
ResultRecord check_result_record(const std::string& dir, const std::string& pedigree, const std::string& output);

}  // namespace qt
