// VCF output when the simulator is built without htslib.
#include <string>

#include "generator.h"

namespace qt::gen {

bool vcf_available() { return false; }

std::string write_vcf(const std::string& file, const std::string&, const Sample&) {
  return file + ": this qtshare-simulate was built without htslib, so it cannot write VCF: install Debian's "
                "libhts-dev and build again, or write --plink PREFIX";
}

}  // namespace qt::gen
