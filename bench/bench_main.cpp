// The main of every benchmark program that has none of its own.
#include "bench/bench_support.h"

int main(int argc, char** argv) { return hm::bench::run_benchmarks(argc, argv); }
