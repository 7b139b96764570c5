// VCF and BCF input when the program is built without htslib.
#include "error.h"
#include "vcf.h"

namespace qt::import {
namespace {

[[noreturn]] void unavailable(const std::string& file) {
  throw ImportError(file + ": this qtshare-import was built without htslib, so it cannot read VCF or BCF: install "
                    "Debian's libhts-dev and build again, or convert the file to a PLINK fileset");
}

}  // namespace

std::vector<std::string> read_vcf_samples(const std::string& file) { unavailable(file); }

std::vector<Variant> read_vcf(const std::string& file, Selection&, const Columns&) { unavailable(file); }

OpenedInput open_vcf(const std::string& file, Selection&, const Columns&, bool) { unavailable(file); }

}  // namespace qt::import
