// The former name of bench::Summary (bench_support.h), for benchmark programs written against
// it; new ones include bench_support.h and run through bench::Run.
#pragma once

#include "bench_support.h"

namespace bench {
using RatioReporter = Summary;
}  // namespace bench
