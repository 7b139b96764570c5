// Covariate adjustment of the offspring traits: least squares of the trait
// on the covariates with an intercept; the residuals take the trait's place.
#pragma once

#include <string>
#include <vector>

namespace qt::import {

// The residuals y - X b of the least-squares fit of y on an intercept and the
// covariate columns (covariates[k][i]: covariate k of observation i).  Throws
// ImportError naming the covariates when the design matrix has not full
// column rank (a constant covariate, one that is a combination of others, or
// fewer observations than columns).
std::vector<double> residuals(const std::vector<double>& y, const std::vector<std::vector<double>>& covariates,
                              const std::vector<std::string>& names);

}  // namespace qt::import
