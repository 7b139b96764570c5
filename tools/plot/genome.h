// The genome-wide pictures of the collected per-SNP table: the Manhattan
// plot and the QQ plot.
#pragma once

#include <string>
#include <vector>

#include "plotdata.h"

namespace qt::plot {

struct GenomeOptions {
  std::size_t windows = 0;  // windows of the study, for the genome-wide line 0.05 / windows
  double keep = 1e-3;       // every SNP with a p-value below this is drawn; the rest is thinned
  double suggestive = 0;    // the suggestive line; 0: 1 / windows (one window expected by chance)
  int labels = 10;          // top hits named, at most
};

// windows: the collected windows table, or empty; its windows whose overall
// p-value passes the genome-wide threshold have their hit named in red.
std::string render_manhattan(const Genome& g, const std::vector<WindowRow>& windows, const GenomeOptions& o);
std::string render_qq(const Genome& g, const GenomeOptions& o);

// The genomic inflation factor: the median of the p-values turned into
// 1-df chi-square statistics, over the chi-square median 0.4549...
double genomic_lambda(std::vector<double> p);

// The regularised incomplete beta function I_x(a, b), and its inverse in x:
// the q quantile of Beta(a, b).
double incomplete_beta(double a, double b, double x);
double beta_quantile(double q, double a, double b);

// The upper quantile z of the standard normal: P(Z > z) = q, for 0 < q < 1.
double normal_upper_quantile(double q);

// "10000 permutations", or "1000 to 10000 permutations" when the rows differ.
std::string permutations_text(const Genome& g);

}  // namespace qt::plot
