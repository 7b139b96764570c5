#include "regress.h"

#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <string>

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
  // Values whose squares pass the largest double would make the fit look
  // rank-deficient (or its residuals non-finite): name the column instead.
  auto largest = [](const Eigen::VectorXd& v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v.cwiseAbs().maxCoeff());
    return std::string(text);
  };
  for (Eigen::Index k = 1; k < p; ++k)
    if (!std::isfinite(X.col(k).squaredNorm()))
      throw ImportError("--covar: the covariate " + names[static_cast<std::size_t>(k - 1)] +
                        " cannot be fitted in finite arithmetic (its largest value is " + largest(X.col(k)) +
                        "): rescale it");
  if (!std::isfinite(Y.squaredNorm()))
    throw ImportError("--covar: the trait cannot be fitted in finite arithmetic (its largest value is " + largest(Y) +
                      "): rescale it");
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
  if (!r.allFinite())
    throw ImportError("--covar: the residuals of the trait are not finite numbers: rescale the trait or the covariates");
  return std::vector<double>(r.data(), r.data() + n);
}

}  // namespace qt::import
