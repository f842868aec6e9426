// The cost of one execution and of its parts, beside the two floors a host
// cannot avoid: (a) opening, reading and closing the settings file, and (b)
// the least trigonometry the grid needs (one sine and cosine per distinct
// section angle and per row angle) plus storing the points.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ExecutionLoop.h"
#include "settings/ReadSettings.h"
#include "settings/Utf16.h"
#include "surface/SweepRing.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

// A settings file on the local disk, as a host writes it.
class SettingsFile {
 public:
  SettingsFile(int aspect, int columns) {
    Path = std::filesystem::temp_directory_path() /
           ("velorn-bench-" + std::to_string(getpid()) + "-" + std::to_string(aspect) + "-" + std::to_string(columns) + ".ini");
    std::ofstream(Path) << "[Setup]\r\nType=0\r\nAspect rate=" << aspect << "\r\nCount=2\r\nR1=20\r\nR2=10\r\nColumns="
                        << columns << "\r\nTwsit=0\r\nCrystallized=1\r\n";
    Utf16 = Utf8ToUtf16(Path.string());
  }
  ~SettingsFile() { std::filesystem::remove(Path); }
  std::filesystem::path Path;
  std::u16string Utf16;
};

int Rows(int aspect) { return aspect == 1 ? 65 : aspect == 2 ? 129 : 33; }
int Columns(int aspect) { return aspect == 1 ? 17 : aspect == 2 ? 9 : 33; }

// Arguments: AspectRate, Columns.
void Execution(benchmark::State& state) {
  const SettingsFile file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TimeExecutions(state, file.Utf16);
}

void ReadSettingsOnly(benchmark::State& state) {
  const SettingsFile file(0, 0);
  RingSettings settings;
  for (auto _ : state) {
    ReadSettings(file.Utf16, settings);
    benchmark::DoNotOptimize(settings);
  }
}

void SweepRingOnly(benchmark::State& state) {
  RingSettings settings;
  settings.AspectRate = static_cast<int>(state.range(0));
  settings.Columns = static_cast<int>(state.range(1));
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  for (auto _ : state) {
    SweepRing(settings, buffer.data());
    benchmark::ClobberMemory();
  }
}

// Floor (a): one open, read and close of the settings file.
void FloorFileRead(benchmark::State& state) {
  const SettingsFile file(0, 0);
  const std::string path = file.Path.string();
  char bytes[4096];
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = read(fd, bytes, sizeof bytes);
    close(fd);
    benchmark::DoNotOptimize(n);
  }
}

// Floor (b): a sine and cosine per distinct section angle and per row angle
// (ring and winding), and the points stored; arguments: AspectRate.
void FloorTrigAndStore(benchmark::State& state) {
  const int n = Rows(static_cast<int>(state.range(0))), m = Columns(static_cast<int>(state.range(0)));
  const double a = 20.0 / 128, b = 10.0 / 128, c = 0.9921875 - (a + b);
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  double sinPhi[32], cosPhi[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.data());
    for (int j = 0; j < m - 1; ++j) {
      const double phi = (j * TwoPi) / (m - 1);
      sinPhi[j] = std::sin(phi), cosPhi[j] = std::cos(phi);
    }
    for (int i = 0; i < n - 1; ++i) {
      const double theta = (TwoPi / (n - 1)) * i, psi = theta;
      const double st = std::sin(theta), ct = std::cos(theta);
      const double rho0 = c + a * std::sin(psi), z0 = a * std::cos(psi);
      for (int j = 0; j < m - 1; ++j) {
        const double rho = rho0 + b * sinPhi[j];
        ShapeSetPoint(buffer.data(), i, j, Dbl3D{rho * st, rho * ct, z0 + b * cosPhi[j]});
      }
    }
    benchmark::ClobberMemory();
  }
}

// One call of the module's sine, and of the C library's in the same process,
// on the same angles; arguments: 0 for angles below 16 pi (the section
// angles and the default rings), 1 for angles up to 2^34 (rings of many
// turns). The sum keeps every call.
std::vector<double> Angles(int range) {
  std::vector<double> x(4096);
  uint64_t state = 88172645463325252u;
  for (double& v : x) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    v = static_cast<double>(state >> 11) * 0x1p-53 * (range == 0 ? 16 * 3.141592653589793 : 0x1p34);
  }
  return x;
}

template <double (*F)(double)>
void OneCall(benchmark::State& state) {
  const std::vector<double> x = Angles(static_cast<int>(state.range(0)));
  size_t k = 0;
  double sum = 0;
  for (auto _ : state) {
    sum += F(x[k]);
    k = (k + 1) & 4095;
  }
  benchmark::DoNotOptimize(sum);
}

double LibcSin(double x) { return std::sin(x); }

// Both at once, as the sweep asks for them, against the C library's sine and
// cosine of the same angle (which the compiler merges into one call).
template <bool Libc>
void BothCall(benchmark::State& state) {
  const std::vector<double> x = Angles(static_cast<int>(state.range(0)));
  size_t k = 0;
  double sum = 0;
  for (auto _ : state) {
    double s, c;
    if constexpr (Libc) {
      s = std::sin(x[k]), c = std::cos(x[k]);
    } else {
      SinCos(x[k], s, c);
    }
    sum += s + c;
    k = (k + 1) & 4095;
  }
  benchmark::DoNotOptimize(sum);
}

void Grids(benchmark::internal::Benchmark* b) {
  for (int aspect : {0, 1, 2}) b->Args({aspect, 0});
  for (int aspect : {0, 1, 2}) b->Args({aspect, 5});
}

BENCHMARK(Execution)->Apply(Grids)->ArgNames({"aspect", "columns"});
BENCHMARK(ReadSettingsOnly);
BENCHMARK(SweepRingOnly)->Apply(Grids)->ArgNames({"aspect", "columns"});
BENCHMARK(FloorFileRead);
BENCHMARK(FloorTrigAndStore)->Arg(0)->Arg(1)->Arg(2)->ArgName("aspect");
BENCHMARK(OneCall<Sin>)->Name("Sin")->Arg(0)->Arg(1)->ArgName("range");
BENCHMARK(OneCall<Cos>)->Name("Cos")->Arg(0)->Arg(1)->ArgName("range");
BENCHMARK(OneCall<LibcSin>)->Name("LibcSin")->Arg(0)->Arg(1)->ArgName("range");
BENCHMARK(BothCall<false>)->Name("SinCos")->Arg(0)->Arg(1)->ArgName("range");
BENCHMARK(BothCall<true>)->Name("LibcSinCos")->Arg(0)->Arg(1)->ArgName("range");

}  // namespace

BENCHMARK_MAIN();
