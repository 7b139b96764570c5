// The simulation itself: map, ancestral pool, founders, meioses, trait,
// errors and missing alleles, each drawn from its own random stream.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "random.h"

namespace qt::gen {
namespace {

// Purposes of the random streams; families use their number as the index.
enum Purpose : std::uint64_t {
  map_stream = 1,
  pool_stream,
  founder_stream,
  meiosis_stream,
  trait_stream,
  missing_stream,
  error_stream,
  offspring_stream,
  sex_stream,
  effect_haplotype_stream,
};

// Haldane: the chance of an odd number of crossovers over gap_bp at a rate
// in cM per Mb (1 cM per Mb is 1e-8 Morgan per bp).
double haldane(double gap_bp, double cm_per_mb) {
  const double morgans = gap_bp * cm_per_mb * 1e-8;
  return 0.5 * (1.0 - std::exp(-2.0 * morgans));
}

// The chance of a switch between each marker and the one before it; at the
// first marker of a chromosome, `unlinked` (1/2 for a meiosis: chromosomes
// segregate independently; 1 for a founder's fresh draw from the pool).
std::vector<double> switch_chances(const std::vector<Marker>& markers, double cm_per_mb, double unlinked) {
  std::vector<double> theta(markers.size(), 0.0);
  for (std::size_t m = 1; m < markers.size(); ++m)
    theta[m] = markers[m].chromosome != markers[m - 1].chromosome
                   ? unlinked
                   : haldane(static_cast<double>(markers[m].position - markers[m - 1].position), cm_per_mb);
  return theta;
}

std::int8_t other_allele(Random& rng, int allele, int count) {
  int other = rng.below(count - 1);
  if (other >= allele) ++other;
  return static_cast<std::int8_t>(other);
}

// Allele frequencies of one marker: the minor allele 1 of a biallelic
// marker at 0.1..0.5, the alleles of a multi-allelic marker with weights
// drawn from 0.2..1.
std::vector<double> allele_frequencies(Random& rng, int count) {
  std::vector<double> f(count);
  if (count == 2) {
    f[1] = 0.1 + 0.4 * rng.uniform();
    f[0] = 1.0 - f[1];
    return f;
  }
  double total = 0;
  for (auto& w : f) total += (w = 0.2 + 0.8 * rng.uniform());
  for (auto& w : f) w /= total;
  return f;
}

int draw_allele(Random& rng, const std::vector<double>& f) {
  const double u = rng.uniform();
  double cumulative = 0;
  for (std::size_t a = 0; a + 1 < f.size(); ++a)
    if (u < (cumulative += f[a])) return static_cast<int>(a);
  return static_cast<int>(f.size()) - 1;
}

std::vector<Haplotype> make_pool(const Design& d, const std::vector<Marker>& markers) {
  Random rng = Random::stream(d.seed, pool_stream);
  std::vector<Haplotype> pool(d.pool, Haplotype(markers.size()));
  for (std::size_t m = 0; m < markers.size(); ++m) {
    const std::vector<double> f = allele_frequencies(rng, markers[m].alleles);
    for (auto& h : pool) h[m] = static_cast<std::int8_t>(draw_allele(rng, f));
  }
  if (d.effect_haplotypes > 0) {
    // A partial Fisher-Yates shuffle picks the carriers; every other pool
    // haplotype gets one of the other alleles.
    Random pick = Random::stream(d.seed, effect_haplotype_stream);
    const std::size_t e = static_cast<std::size_t>(d.effect_marker - 1);
    std::vector<int> order(pool.size());
    for (std::size_t h = 0; h < order.size(); ++h) order[h] = static_cast<int>(h);
    for (int k = 0; k < d.effect_haplotypes; ++k) std::swap(order[k], order[k + pick.below(d.pool - k)]);
    for (std::size_t k = 0; k < order.size(); ++k) {
      std::int8_t& allele = pool[order[k]][e];
      if (static_cast<int>(k) < d.effect_haplotypes) {
        allele = static_cast<std::int8_t>(d.effect_allele);
      } else if (allele == d.effect_allele) {
        allele = other_allele(pick, d.effect_allele, markers[e].alleles);
      }
    }
  }
  return pool;
}

Haplotype mosaic(Random& rng, const Design& d, const Sample& s, const std::vector<double>& theta) {
  Haplotype h(s.markers.size());
  int source = rng.below(d.pool);
  for (std::size_t m = 0; m < h.size(); ++m) {
    if (m > 0 && rng.chance(theta[m])) source = rng.below(d.pool);
    const int allele = s.pool[source][m];
    const bool mutate = rng.chance(d.mutation);
    h[m] = mutate ? other_allele(rng, allele, s.markers[m].alleles) : static_cast<std::int8_t>(allele);
  }
  return h;
}

// One meiosis of parent into child haplotype `out` with its origins.
void meiosis(Random& rng, const Person& parent, const std::vector<double>& theta, Haplotype& out,
             Haplotype& origin) {
  out.resize(theta.size());
  origin.resize(theta.size());
  int from = rng.below(2);
  for (std::size_t m = 0; m < theta.size(); ++m) {
    if (m > 0 && rng.chance(theta[m])) from ^= 1;
    origin[m] = static_cast<std::int8_t>(from);
    out[m] = from == 0 ? parent.hap1[m] : parent.hap2[m];
  }
}

void add_errors(Random& rng, const Design& d, const Sample& s, Person& p) {
  p.call1 = p.hap1;
  p.call2 = p.hap2;
  for (std::size_t m = 0; m < s.markers.size(); ++m) {
    const int count = s.markers[m].alleles;
    for (Haplotype* call : {&p.call1, &p.call2})
      if (rng.chance(d.errors) && count > 1) (*call)[m] = other_allele(rng, (*call)[m], count);
  }
}

// A male's X call is one observation: both of its (equal) alleles go
// missing together.
void add_missing(Random& rng, const Design& d, const Sample& s, Person& p) {
  for (std::size_t m = 0; m < p.call1.size(); ++m) {
    if (d.missing_mode == MissingMode::per_genotype || (p.sex == 1 && s.markers[m].x)) {
      if (rng.chance(d.missing)) p.call1[m] = p.call2[m] = -1;
    } else {
      if (rng.chance(d.missing)) p.call1[m] = -1;
      if (rng.chance(d.missing)) p.call2[m] = -1;
    }
  }
}

Family make_family(const Design& d, const Sample& s, int number, bool keep_truth, const std::vector<double>& founder_theta,
                   const std::vector<double>& meiosis_theta) {
  Family fam;
  fam.number = number;
  fam.father.id = number * 100 + 1;
  fam.mother.id = number * 100 + 2;
  Random founders = Random::stream(d.seed, founder_stream, number);
  for (Person* parent : {&fam.father, &fam.mother}) {
    parent->hap1 = mosaic(founders, d, s, founder_theta);
    parent->hap2 = mosaic(founders, d, s, founder_theta);
  }

  fam.father.sex = 1;
  fam.mother.sex = 2;
  for (std::size_t m = 0; m < s.markers.size(); ++m)
    if (s.markers[m].x) fam.father.hap2[m] = fam.father.hap1[m];

  Random sizes = Random::stream(d.seed, offspring_stream, number);
  Random sexes = Random::stream(d.seed, sex_stream, number);
  const int count = d.offspring_min + sizes.below(d.offspring_max - d.offspring_min + 1);
  Random meioses = Random::stream(d.seed, meiosis_stream, number);
  Random noise = Random::stream(d.seed, trait_stream, number);
  const std::size_t e = static_cast<std::size_t>(d.effect_marker - 1);
  for (int k = 1; k <= count; ++k) {
    Person child;
    child.id = number * 100 + 2 + k;
    child.father = fam.father.id;
    child.mother = fam.mother.id;
    meiosis(meioses, fam.father, meiosis_theta, child.hap1, child.origin1);
    meiosis(meioses, fam.mother, meiosis_theta, child.hap2, child.origin2);
    child.sex = 1 + sexes.below(2);
    // X: a daughter has her father's one X whole; a son has none of his.
    for (std::size_t m = 0; m < s.markers.size(); ++m) {
      if (!s.markers[m].x) continue;
      child.hap1[m] = child.sex == 2 ? fam.father.hap1[m] : child.hap2[m];
      child.origin1[m] = static_cast<std::int8_t>(child.sex == 2 ? 0 : -1);
    }
    const bool hemizygous = child.sex == 1 && s.markers[e].x;
    const int copies = (!hemizygous && child.hap1[e] == d.effect_allele) + (child.hap2[e] == d.effect_allele);
    child.trait = d.effect * copies + noise.normal();
    fam.offspring.push_back(std::move(child));
  }

  Random errors = Random::stream(d.seed, error_stream, number);
  Random missing = Random::stream(d.seed, missing_stream, number);
  for (Person* p : {&fam.father, &fam.mother}) {
    add_errors(errors, d, s, *p);
    add_missing(missing, d, s, *p);
  }
  for (Person& child : fam.offspring) {
    add_errors(errors, d, s, child);
    add_missing(missing, d, s, child);
  }
  if (!keep_truth)
    for (Person* p : {&fam.father, &fam.mother})
      for (Haplotype* h : {&p->hap1, &p->hap2, &p->origin1, &p->origin2}) Haplotype().swap(*h);
  if (!keep_truth)
    for (Person& c : fam.offspring)
      for (Haplotype* h : {&c.hap1, &c.hap2, &c.origin1, &c.origin2}) Haplotype().swap(*h);
  return fam;
}

}  // namespace

std::vector<Marker> make_map(const Design& d) {
  Random rng = Random::stream(d.seed, map_stream);
  std::vector<Marker> markers(d.markers);
  double position = d.first_position;
  for (int m = 0; m < d.markers; ++m) {
    const double u_gap = rng.uniform();
    const double u_multi = rng.uniform();
    const int extra = rng.below(d.max_alleles - 2);
    // Chromosome c holds markers (c-1)*markers/chromosomes up to c*markers/chromosomes.
    const int chromosome = static_cast<int>(static_cast<long long>(m) * d.chromosomes / d.markers) + 1;
    if (m > 0 && chromosome != markers[m - 1].chromosome) {
      position = d.first_position;
    } else if (m > 0) {
      position += std::max(1.0, std::round(d.spacing * (1.0 - d.spacing_jitter + 2.0 * d.spacing_jitter * u_gap)));
    }
    markers[m].position = std::llround(position);
    markers[m].alleles = u_multi < d.multiallelic_share ? 3 + extra : 2;
    markers[m].chromosome = chromosome;
    markers[m].x = d.x_chromosome && chromosome == d.chromosomes;
  }
  if (d.effect_marker_alleles > 0 && d.effect_marker >= 1 && d.effect_marker <= d.markers)
    markers[d.effect_marker - 1].alleles = d.effect_marker_alleles;
  return markers;
}

int Sample::individuals() const {
  int n = 0;
  for (const Family& f : families) n += 2 + static_cast<int>(f.offspring.size());
  return n;
}

Sample simulate(const Design& d, bool keep_truth) {
  Sample s;
  s.markers = make_map(d);
  s.pool = make_pool(d, s.markers);
  const std::vector<double> founder_theta = switch_chances(s.markers, d.ancestral_recombination, 1.0);
  const std::vector<double> meiosis_theta = switch_chances(s.markers, d.recombination, 0.5);
  // Every family draws from streams of its own, so they are made side by
  // side and the sample is the same at any thread count.
  s.families.resize(static_cast<std::size_t>(d.families));
#pragma omp parallel for schedule(dynamic, 16)
  for (int i = 1; i <= d.families; ++i)
    s.families[static_cast<std::size_t>(i - 1)] = make_family(d, s, i, keep_truth, founder_theta, meiosis_theta);
  return s;
}

void drop_untyped(const Design& d, Sample& s) {
  if (!d.untyped) return;
  const auto e = static_cast<std::ptrdiff_t>(d.effect_marker - 1);
  s.markers.erase(s.markers.begin() + e);
  for (Haplotype& h : s.pool) h.erase(h.begin() + e);
  auto drop = [e](Person& p) {
    // Founders have no origins.
    for (Haplotype* h : {&p.hap1, &p.hap2, &p.origin1, &p.origin2, &p.call1, &p.call2})
      if (!h->empty()) h->erase(h->begin() + e);
  };
  for (Family& f : s.families) {
    drop(f.father);
    drop(f.mother);
    for (Person& c : f.offspring) drop(c);
  }
}

}  // namespace qt::gen
