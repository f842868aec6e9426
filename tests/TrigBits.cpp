// Writes the module's sine and cosine of every published hard-to-round
// argument (tests/data/trig-worst-cases, both signs) to standard output,
// three little-endian doubles an argument: x, Sin(x), Cos(x). Another build
// of the module (WebAssembly: tests/wasm) must give the same bits.
#include <cstdio>

#include "TrigWorstCases.h"
#include "surface/Trig.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velorn_trig_bits TRIG-WORST-CASES-FOLDER\n");
    return 2;
  }
  for (const double x : trig_worst_cases::Read(argv[1])) {
    const double values[3] = {x, Sin(x), Cos(x)};
    std::fwrite(values, sizeof values, 1, stdout);
  }
  return std::ferror(stdout) ? 1 : 0;
}
