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

int main(int argc, char** argv) {
  namespace im = qt::import;
  const bool collecting = argc > 1 && std::string(argv[1]) == "collect";
  try {
    if (collecting) return im::run_collect(argc, argv, 2);
    im::ImportOptions opt;
    if (!im::parse_import_options(argc, argv, 1, opt)) return 0;
    std::string command_line;
    for (int k = 0; k < argc; ++k) command_line += (k ? " " : "") + std::string(argv[k]);
    im::run_import(opt, command_line);
    return 0;
  } catch (const im::UsageError& e) {
    std::fprintf(stderr, "qtshare-import: %s\n\n%s", e.what(), collecting ? im::collect_usage().c_str() : im::import_usage().c_str());
    return 2;
  } catch (const im::ImportError& e) {
    std::fprintf(stderr, "qtshare-import: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "qtshare-import: out of memory\n");
    return 1;
  }
}
