// Covariate adjustment when the program is built without Eigen.
#include "error.h"
#include "regress.h"

namespace qt::import {

std::vector<double> residuals(const std::vector<double>&, const std::vector<std::vector<double>>&,
                              const std::vector<std::string>&) {
  throw ImportError("--covar: this qtshare-import was built without Eigen, which solves the covariate regression: "
                    "install Debian's libeigen3-dev and build again");
}

}  // namespace qt::import
