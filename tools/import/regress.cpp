#include "regress.h"

#include <Eigen/Dense>

#include "error.h"

namespace qt::import {

std::vector<double> residuals(const std::vector<double>& y, const std::vector<std::vector<double>>& covariates,
                              const std::vector<std::string>& names) {
  const Eigen::Index n = static_cast<Eigen::Index>(y.size());
  const Eigen::Index p = static_cast<Eigen::Index>(covariates.size()) + 1;
  Eigen::MatrixXd X(n, p);
  Eigen::VectorXd Y(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    Y(i) = y[i];
    X(i, 0) = 1.0;
    for (Eigen::Index k = 1; k < p; ++k) X(i, k) = covariates[k - 1][i];
  }
  // Column-pivoting QR reveals the rank; a fit that is not unique is refused
  // rather than solved with an arbitrary choice of coefficients.
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(X);
  if (n < p || qr.rank() < p) {
    std::string list;
    for (const std::string& s : names) list += (list.empty() ? "" : ", ") + s;
    throw ImportError("--covar: the covariates (" + list + ") and the intercept are not linearly independent over the " +
                      std::to_string(n) + " offspring (rank " + std::to_string(qr.rank()) + " of " +
                      std::to_string(p) + " columns): leave out a constant covariate or one that the others determine");
  }
  const Eigen::VectorXd b = qr.solve(Y);
  const Eigen::VectorXd r = Y - X * b;
  return std::vector<double>(r.data(), r.data() + n);
}

}  // namespace qt::import
