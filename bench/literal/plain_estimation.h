// Haplotype estimation written out as the method states it, for the literal
// benchmark: block by block on one thread, the offspring filter restarting
// from the full list at every tolerance, candidate and block haplotype lists
// by linear search, every EM's frequencies and counts over the whole
// haplotype space, for a join the full product space H x Hb, each family's
// posterior summed over all of it.  The program's estimation must give the same table
// bit for bit; this is the slow form it is timed against.
//
// Shared with the program, having no faster form there: the allele-pair
// ordering, the block layout and block tables, the configuration
// enumeration, the primitives (compgens, INdex, Arrayindex) and Quickindex.
#pragma once

#include "haplotype/haptable.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt::literal {

// Estimates the haplotypes over markers 1..T (numall[1..T] alleles) in blocks
// of `block` markers; orders the sample's allele pairs in place.  Messages go
// to standard output; a typing error ends the run as the program's does.
// With named_only each family's posterior is summed over the haplotypes its
// configurations name, as the program sums it, and not over all (the same
// frequencies to the bit).
HapTable estimate(Sample& s, CIRow numall, int T, int block, bool named_only = false);

}  // namespace qt::literal
