/*
 * Ties the results in a run folder to the inputs and options that made them, through a text record
 * of tab-separated keys and values. During a run, record_run_inputs comes first: it resets the
 * shared pending state, takes the input checksums and registers write_record as the hook of the
 * commit. record_test then adds what the test did, and write_record turns the pending state and
 * the staged files into the record. Later, check_result_record parses that record and compares its
 * checksums with the folder as it is now, reporting a mismatch as a RecordError.
 */
#include "driver/result_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "support/fail.h"
#include "support/linereader.h"
#include "support/message.h"
#include "support/options.h"
#include "support/sha256.h"
#include "support/staged_output.h"

namespace qt {
namespace {

// The run's part of the record, gathered as the run goes.
// It lives as long as the staged files it describes: a stop anywhere in the
// run (end_run) puts them in place through write_record, which reads it.
struct Pending {
  std::string parameters_sha, pedigree, pedigree_sha, output;
  std::string sexes, sexes_sha;  // a run on X
  int permu = 0;
  PermutationOptions test;
  int done = 0;
};
// Until record_test is called, done is 0 and test holds its defaults, so a run stopped before then
// is recorded with 0 permutations.
Pending pending;

std::string checksum_or_fail(const std::string& file) {
  std::string hex;
  if (!sha256_file(file, hex)) fail("cannot read " + shown_name(file) + " for its checksum: " + std::strerror(errno));
  return hex;
}

// The hook of commit_outputs, before any file lands: the new record is
// written, staged last, then the earlier one goes.  It has a line
// "file<TAB>SHA256  NAME" (as sha256sum prints it) for every file that lands
// with it.
void write_record() {
  std::string text = std::string("version\t") + QTSHARE_VERSION + "\n";
  text += "parameters_sha256\t" + pending.parameters_sha + "\n";
  text += "pedigree_file\t" + pending.pedigree + "\n";
  text += "pedigree_sha256\t" + pending.pedigree_sha + "\n";
  if (!pending.sexes.empty())
    text += "sexes_file\t" + pending.sexes + "\nsexes_sha256\t" + pending.sexes_sha + "\n";
  text += "output\t" + pending.output + "\n";
  text += std::string("test\t") + (pending.test.two_sided ? "two-sided" : "one-sided") + "\n";
  text += "adaptive\t" + std::to_string(pending.test.adaptive) + "\n";
  text += "permutations\t" + std::to_string(pending.done) + "\n";
  text += "permu\t" + std::to_string(pending.permu) + "\n";
  // A core_first of 0 means no range was asked for, and the line is left out.
  if (pending.test.core_first > 0)
    text += "core_markers\t" + std::to_string(pending.test.core_first) + "-" + std::to_string(pending.test.core_last) +
            "\n";
  // The checksum is taken from the staged copy but listed under the final name, which is the one
  // check_record opens.
  for (const auto& [name, partial] : staged_files()) {
    if (name == partial || access(partial.c_str(), F_OK) != 0) continue;  // written directly, or never
    text += "file\t" + checksum_or_fail(partial) + "  " + name + "\n";
  }
  // The whole text, checksums included, is ready before this point, so a file that cannot be read
  // stops the run while the earlier record is still in place. Staging after the loop also keeps
  // the record out of its own list.
  const std::string partial = stage_output(kRecordName);
  std::FILE* f = std::fopen(partial.c_str(), "w");
  if (f == nullptr) fail(std::string("cannot create ") + kRecordName + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  // Kept before fclose, which may set errno itself; the message uses this value when the write or
  // flush failed, and the newer errno when only the close did.
  const int write_error = errno;
  if (std::fclose(f) != 0 || !written)
    fail(std::string("cannot write ") + kRecordName + ": " + std::strerror(written ? errno : write_error));
  // Written, so the earlier record goes now: until then it still describes
  // the earlier files, none of which has been replaced yet.
  if (unlink(kRecordName) != 0 && errno != ENOENT)
    fail(std::string("cannot remove the earlier run's ") + kRecordName + ": " + std::strerror(errno));
}

// Accepts lower-case digits only, as the checksums are later compared as plain text.
bool is_sha256(const std::string& s) {
  if (s.size() != 64) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Reads decimal digits only, with no sign or spaces. At most ten digits are taken, so v stays at
// or below 9999999999 and the limit can be tested once at the end. On false, v may hold a partial
// value: "12a" leaves 12.
bool parse_count(const std::string& s, long& v) {
  if (s.empty() || s.size() > 10) return false;
  v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= kWholeMax;
}

}  // namespace

void record_run_inputs(const std::string& parameters, const std::string& pedigree, const std::string& output,
                       int permu, const std::string& sexes) {
  // Starting from an empty state keeps the sexes file or test outcome of an earlier call out of
  // this record.
  pending = Pending{};
  pending.parameters_sha = checksum_or_fail(parameters);
  pending.pedigree = pedigree;
  pending.pedigree_sha = checksum_or_fail(pedigree);
  if (!sexes.empty()) {
    pending.sexes = sexes;
    pending.sexes_sha = checksum_or_fail(sexes);
  }
  pending.output = output;
  pending.permu = permu;
  // Registered last, when the input fields that write_record reads are filled in.
  call_before_commit(write_record);
}

// Must come before commit_outputs, which triggers the writing. A run that asks for no test calls
// it too, with done 0.
void record_test(const PermutationOptions& options, int done) {
  pending.test = options;
  pending.done = done;
}

namespace {
ResultRecord check_record(const std::string& dir, const std::string& pedigree, const std::string& output_name) {
  namespace fs = std::filesystem;
  const std::string file = (fs::path(dir) / kRecordName).string();
  const std::string result = (fs::path(dir) / output_name).string();
  std::error_code ec;
  // With ec given, an error while looking does not throw but counts as a missing record.
  if (!fs::exists(file, ec))
    throw RecordError(result + ": no record of the run that made it (" + kRecordName +
                      "): an earlier run's result, or a run stopped before it ended: run qtshare in " + dir + " again");
  LineReader in(file);
  std::string line;
  std::map<std::string, std::string> value;
  std::map<std::string, long> line_of;
  std::map<std::string, std::string> files;  // name -> checksum
  // The line number that bad reports. It counts up while reading and is later set back to the line
  // of the key being checked.
  long n = 0;
  const auto bad = [&](const std::string& expected, const std::string& found) {
    throw RecordError(expected_at(file, n, expected, found));
  };
  while (in.next_line(line)) {
    ++n;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) bad("a line \"key<TAB>value\"", qt::quoted(line));
    // Splits at the first tab, so further tabs stay in the value.
    const std::string key = line.substr(0, tab), v = line.substr(tab + 1);
    if (key == "file") {
      // 67 is the shortest valid value: 64 digits, two spaces and a name of one character.
      if (v.size() < 67 || !is_sha256(v.substr(0, 64)) || v.compare(64, 2, "  ") != 0)
        bad("a line \"file<TAB>SHA256  NAME\"", qt::quoted(line));
      if (!files.emplace(v.substr(66), v.substr(0, 64)).second) bad("each file once", qt::quoted(v.substr(66)) + " again");
      continue;
    }
    if (value.count(key) != 0)
      bad("each key once", qt::quoted(key) + " again, first on line " + std::to_string(line_of[key]));
    value[key] = v;
    line_of[key] = n;
  }
  ++n;
  // Other keys, such as version and core_markers, may be present or absent and their values are
  // not examined.
  for (const char* key : {"parameters_sha256", "pedigree_file", "pedigree_sha256", "output", "test", "adaptive",
                          "permutations", "permu"})
    if (value.count(key) == 0) bad(std::string("a line \"") + key + "<TAB>...\"", "none");
  ResultRecord r;
  r.test = value["test"];
  n = line_of["test"];
  if (r.test != "one-sided" && r.test != "two-sided") bad("the test \"one-sided\" or \"two-sided\"", qt::quoted(r.test));
  n = line_of["adaptive"];
  if (!parse_count(value["adaptive"], r.adaptive)) bad("a whole number of --adaptive", qt::quoted(value["adaptive"]));
  // Parsed before permutations because it is the upper bound there: with permu 1000, a
  // permutations value of 1001 is refused.
  n = line_of["permu"];
  if (!parse_count(value["permu"], r.permu)) bad("the permutations asked for", qt::quoted(value["permu"]));
  n = line_of["permutations"];
  if (!parse_count(value["permutations"], r.permutations) || r.permutations > r.permu)
    bad("the permutations done, at most the " + std::to_string(r.permu) + " asked for", qt::quoted(value["permutations"]));
  const bool on_x = value.count("sexes_file") != 0;
  if (on_x && value.count("sexes_sha256") == 0) {
    // Points at the line after sexes_file, where write_record puts the checksum.
    n = line_of["sexes_file"] + 1;
    bad("a line \"sexes_sha256<TAB>...\" after sexes_file", "none");
  }
  for (const char* key : {"parameters_sha256", "pedigree_sha256", "sexes_sha256"}) {
    // Only sexes_sha256 can be absent here; the other two were required above.
    if (value.count(key) == 0) continue;
    n = line_of[key];
    if (!is_sha256(value[key])) bad("a SHA-256 checksum (64 hex digits)", qt::quoted(value[key]));
  }
  const std::string rerun = ": run qtshare in " + dir + " again";
  // True when the file's checksum is no longer the recorded one. A file that cannot be read throws
  // instead, so it is not mistaken for a changed one.
  const auto differs = [&](const std::string& what, const std::string& checksum) {
    std::string now;
    if (!sha256_file(what, now))
      throw RecordError(what + ": recorded with the result in " + kRecordName + ", but it cannot be read: " +
                        std::strerror(errno) + rerun);
    return now != checksum;
  };
  // Checked before the names below, so an edited parameters file that now names another pedigree
  // is reported as changed, not as a mismatch of names.
  const std::string parameters = (fs::path(dir) / "parameters").string();
  if (differs(parameters, value["parameters_sha256"]))
    throw RecordError(parameters + ": changed since the run that made " + output_name +
                      " (its checksum is not the one in " + kRecordName + ")" + rerun);
  if (value["pedigree_file"] != pedigree || value["output"] != output_name)
    throw RecordError(file + ": the run that made the results read " + qt::quoted(value["pedigree_file"]) + " into " +
                      qt::quoted(value["output"]) + ", the parameters name " + qt::quoted(pedigree) + " and " +
                      qt::quoted(output_name) + rerun);
  // An absolute pedigree path replaces dir in this join; a relative one is taken from dir.
  const std::string data = (fs::path(dir) / pedigree).string();
  if (differs(data, value["pedigree_sha256"]))
    throw RecordError(data + ": changed since the run that made " + output_name + " (its checksum is not the one in " +
                      kRecordName + ")" + rerun);
  // A run on X read its sexes as it read the pedigree: a sexes file edited
  // since describes other families' transmissions.
  if (on_x) {
    const fs::path sexes(value["sexes_file"]);
    const std::string path = (sexes.is_absolute() ? sexes : fs::path(dir) / sexes).string();
    if (differs(path, value["sexes_sha256"]))
      throw RecordError(path + ": changed since the run that made " + output_name + " (its checksum is not the one in " +
                        kRecordName + ")" + rerun);
  }
  // Every file the run wrote is as it was written; the files the readers
  // take beside the result are the run's own, not another run's.
  for (const auto& [name, checksum] : files) {
    const std::string path = (fs::path(dir) / name).string();
    if (!fs::exists(path, ec))
      throw RecordError(path + ": recorded with the result in " + kRecordName + ", but missing" + rerun);
    if (differs(path, checksum))
      throw RecordError(path + ": not the file that the run wrote (its checksum is not the one in " + kRecordName +
                        ")" + rerun);
  }
  // The loop above goes from the record to the folder; this one goes the other way, refusing any
  // of these three files that exists without being listed. A log left by an earlier run, for
  // example, would otherwise be read as describing this result.
  for (const std::string& name : {output_name, std::string("qtshare.log"), std::string("marker_stats.tsv")}) {
    const std::string path = (fs::path(dir) / name).string();
    if (files.count(name) != 0 || !fs::exists(path, ec)) continue;
    if (name == output_name) throw RecordError(path + ": not among the files of the run in " + kRecordName + rerun);
    throw RecordError(path + ": left by another run than the one that made " + output_name + rerun);
  }
  return r;
}
}  // namespace

// Rethrows an InputError met during the check as a RecordError with the same text, so callers
// handle it like the other refusals.
ResultRecord check_result_record(const std::string& dir, const std::string& pedigree, const std::string& output_name) {
  try {
    return check_record(dir, pedigree, output_name);
  } catch (const InputError& e) {
    throw RecordError(e.what());
  }
}

}  // namespace qt
