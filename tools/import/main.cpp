// qtshare-import: analysis folders for qtshare from PLINK or VCF data, and
// the collection of their results.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "collect.h"
#include "error.h"
#include "import.h"
#include "options.h"
#include "support/message.h"
#include "support/options.h"
#include "support/out_of_memory.h"
#include "support/streams.h"
#include "support/text_format.h"

int main(int argc, char** argv) {
  qt::end_run_when_memory_runs_out(
      "qtshare-import", "take fewer variants or people at a time (--chr, --extract, --keep), or a machine with more memory");
  qt::keep_standard_streams();  // no file it opens may take the place of stdout or stderr
  namespace im = qt::import;
  const bool collecting = argc > 1 && std::string(argv[1]) == "collect";
  try {
    if (collecting) return im::run_collect(argc, argv, 2);
    im::ImportOptions opt;
    if (!im::parse_import_options(argc, argv, 1, opt)) return 0;
    im::run_import(opt, qt::command_line(argc, argv, false));
    return 0;
  } catch (const im::UsageError& e) {
    return qt::usage_exit(collecting ? im::collect_command_line() : im::import_command_line(), e.what());
  } catch (const im::ImportError& e) {
    qt::print_error("qtshare-import", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    qt::print_error("qtshare-import", "out of memory");
    return 1;
  }
}
