#pragma once
// The self-test (--selftest): every capability computes its worked example
// with figures and explanation on a pool of threads, every worked question
// is read, every formula typesets; a plain-text report ends in a SUMMARY line
// with PASS or FAIL.
#include <cstdio>
#include <string_view>

namespace qorven {

// Runs the self-test, writes its report to standard output and returns the
// process's exit status: 0 for PASS, 1 for FAIL. QORVEN_SELFTEST_VERBOSE set
// (to any value) writes the messages of caught defects to standard error.
int run_self_test();

// The same with the report written to `out`, the product named as given and
// the pool's thread count chosen by the caller.
int run_self_test_to(std::FILE* out, std::string_view product, unsigned threads, bool verbose);

}  // namespace qorven
