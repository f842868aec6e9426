// Sin, Cos and SinCos against MPFR on random arguments: in the fast range (a
// third log-uniform from 2^-30, a third uniform below 2^34, a third uniform
// below 2048, where the quick reduction works) and beyond it (log-uniform up
// to the largest double), both signs. Counts mismatches and how often each
// rounding test of the fast path cannot decide: the rough evaluation's,
// which then leaves the result to the exact evaluation, and the exact one's,
// which leaves it to the multi-word path. Last, every published worst case
// (tests/data/trig-worst-cases), both signs.
//   velorn_trig_differential IN_RANGE BEYOND [THREADS] [SEED]
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "surface/Trig.h"
#include "surface/TrigPaths.h"
#include "tests/MpfrTrig.h"
#include "tests/TrigWorstCases.h"

namespace {

struct Counts {
  uint64_t Arguments = 0;
  uint64_t Mismatches = 0;
  uint64_t RoughUndecided = 0;  // results (sine and cosine) the rough evaluation leaves to the exact one
  uint64_t Undecided = 0;       // results the exact evaluation leaves to the slow path
  double WorstQuickError = 0;
  double WorstRoughShare = 0;  // the rough evaluation's error as a share of its bound
};

double Draw(std::mt19937_64& random, bool beyond) {
  const double unit = std::generate_canonical<double, 64>(random);
  double x;
  if (beyond) {
    x = std::exp2(34 + unit * (1024 - 34));
  } else {
    switch (random() % 3) {
      case 0: x = std::exp2(-30 + unit * 64); break;
      case 1: x = unit * 0x1p34; break;
      default: x = unit * 2048; break;
    }
  }
  if (!std::isfinite(x)) x = 0x1.fffffffffffffp1023;
  return (random() & 1) != 0 ? -x : x;
}

// Sin, Cos and SinCos of x against MPFR; false, and the first few printed, where they differ.
bool Agrees(double x, uint64_t& mismatches) {
  const double s = Sin(x), c = Cos(x);
  double bothS, bothC;
  SinCos(x, bothS, bothC);
  const double rs = mpfr_trig::Sin(x), rc = mpfr_trig::Cos(x);
  if (std::memcmp(&s, &rs, sizeof s) == 0 && std::memcmp(&c, &rc, sizeof c) == 0 &&
      std::memcmp(&bothS, &rs, sizeof s) == 0 && std::memcmp(&bothC, &rc, sizeof c) == 0)
    return true;
  if (mismatches++ < 5) std::printf("mismatch at %a: %a %a against %a %a\n", x, s, c, rs, rc);
  return false;
}

void Run(uint64_t count, bool beyond, uint64_t seed, Counts& counts, std::mutex& lock) {
  std::mt19937_64 random(seed);
  Counts local;
  for (uint64_t n = 0; n < count; ++n) {
    const double x = Draw(random, beyond);
    ++local.Arguments;
    Agrees(x, local.Mismatches);
    const double ax = std::fabs(x);
    if (ax >= 0x1p-26 && ax < 0x1p34) {
      const trig::QuickResult qs = trig::QuickSin(x), qc = trig::QuickCos(x);
      local.Undecided += (qs.Decided ? 0 : 1) + (qc.Decided ? 0 : 1);
      const trig::RoughResult gs = trig::RoughSin(x), gc = trig::RoughCos(x);
      local.RoughUndecided += (gs.Decided ? 0 : 1) + (gc.Decided ? 0 : 1);
      if ((n & 255) == 0) {
        local.WorstQuickError = std::max({local.WorstQuickError, mpfr_trig::RelativeError(x, false, qs.Hi, qs.Lo),
                                          mpfr_trig::RelativeError(x, true, qc.Hi, qc.Lo)});
        local.WorstRoughShare =
            std::max({local.WorstRoughShare, mpfr_trig::RelativeError(x, false, gs.Hi, gs.Lo) * std::fabs(gs.Hi) / gs.Bound,
                      mpfr_trig::RelativeError(x, true, gc.Hi, gc.Lo) * std::fabs(gc.Hi) / gc.Bound});
      }
    }
  }
  const std::lock_guard<std::mutex> guard(lock);
  counts.Arguments += local.Arguments;
  counts.Mismatches += local.Mismatches;
  counts.Undecided += local.Undecided;
  counts.RoughUndecided += local.RoughUndecided;
  counts.WorstQuickError = std::max(counts.WorstQuickError, local.WorstQuickError);
  counts.WorstRoughShare = std::max(counts.WorstRoughShare, local.WorstRoughShare);
}

Counts Differential(uint64_t count, bool beyond, int threads, uint64_t seed) {
  Counts counts;
  std::mutex lock;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    const uint64_t share = count / threads + (static_cast<uint64_t>(t) < count % threads ? 1 : 0);
    pool.emplace_back(Run, share, beyond, seed * 1000003 + t * 2 + (beyond ? 1 : 0), std::ref(counts), std::ref(lock));
  }
  for (auto& th : pool) th.join();
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velorn_trig_differential IN_RANGE BEYOND [THREADS] [SEED]\n");
    return 2;
  }
  const uint64_t inRange = std::strtoull(argv[1], nullptr, 10), beyond = std::strtoull(argv[2], nullptr, 10);
  const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
  const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  const Counts fast = Differential(inRange, false, threads, seed);
  const Counts slow = Differential(beyond, true, threads, seed);
  std::printf("below 2^34: %llu arguments, %llu sine or cosine differ from MPFR; of %llu fast-path results %llu "
              "left to the exact evaluation and %llu to the slow path; largest exact-evaluation error 2^%.2f, "
              "largest rough error %.3f of its bound (of every 256th)\n",
              static_cast<unsigned long long>(fast.Arguments), static_cast<unsigned long long>(fast.Mismatches),
              static_cast<unsigned long long>(2 * fast.Arguments), static_cast<unsigned long long>(fast.RoughUndecided),
              static_cast<unsigned long long>(fast.Undecided),
              fast.WorstQuickError > 0 ? std::log2(fast.WorstQuickError) : -INFINITY, fast.WorstRoughShare);
  std::printf("2^34 and beyond: %llu arguments, %llu sine or cosine differ from MPFR\n",
              static_cast<unsigned long long>(slow.Arguments), static_cast<unsigned long long>(slow.Mismatches));
  const std::vector<double> worst = trig_worst_cases::Read(VELORN_TRIG_WORST_CASES);
  uint64_t worstMismatches = 0;
  for (const double x : worst) Agrees(x, worstMismatches);
  std::printf("published worst cases: %zu arguments, %llu sine or cosine differ from MPFR\n", worst.size(),
              static_cast<unsigned long long>(worstMismatches));
  return fast.Mismatches + slow.Mismatches + worstMismatches == 0 && !worst.empty() ? 0 : 1;
}
