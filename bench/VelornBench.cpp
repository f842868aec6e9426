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
#include "host/setup/SettingsFile.h"
#include "settings/ReadSettings.h"
#include "host/common/Utf16Text.h"
#include "surface/Section.h"
#include "surface/SweepRing.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

namespace {

// A settings file on the local disk, as a host writes it.
class SettingsFile {
 public:
  SettingsFile(int aspect, int columns) {
    Path = std::filesystem::temp_directory_path() /
           ("velorn-bench-" + std::to_string(getpid()) + "-" + std::to_string(aspect) + "-" + std::to_string(columns) + ".ini");
    RingSettings settings;
    settings.AspectRate = aspect;
    settings.Columns = columns;
    std::ofstream(Path, std::ios::binary) << SettingsFileText(settings, u'.');
    Utf16 = Utf8ToUtf16(Path.string());
  }
  ~SettingsFile() { std::filesystem::remove(Path); }
  std::filesystem::path Path;
  std::u16string Utf16;
};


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
ssize_t ReadFileOnce(const std::string& path) {
  char bytes[4096];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t n = read(fd, bytes, sizeof bytes);
  close(fd);
  return n;
}

// Floor (b): a sine and cosine per distinct section angle (the circle's
// angles, or a polygon's corners) and per row angle (ring and winding), and
// the points stored.
void TrigAndStore(int aspect, int sides, unsigned char* buffer) {
  const GridSize grid = GridOfAspectRate(aspect);
  const int n = grid.Rows, m = grid.Columns;
  const RingSettings defaults;
  const double a = defaults.R1 / 128, b = defaults.R2 / 128, c = OuterRadius - (a + b);
  const int angles = sides == 0 ? m - 1 : sides + 1;
  double sinPhi[32], cosPhi[32];
  int angleOf[32];  // a polygon's points on its corners
  benchmark::DoNotOptimize(buffer);
  for (int j = 0; j < angles; ++j) {
    const double phi = sides == 0 ? (j * TwoPi) / (m - 1) : (static_cast<double>(j) / sides) * TwoPi;
    sinPhi[j] = std::sin(phi), cosPhi[j] = std::cos(phi);
  }
  for (int j = 0; j < m - 1; ++j) angleOf[j] = sides == 0 ? j : j * sides / (m - 1);
  for (int i = 0; i < n - 1; ++i) {
    const double theta = (TwoPi / (n - 1)) * i, psi = theta;
    const double st = std::sin(theta), ct = std::cos(theta);
    const double rho0 = c + a * std::sin(psi), z0 = a * std::cos(psi);
    for (int j = 0; j < m - 1; ++j) {
      const int k = angleOf[j];
      const double rho = rho0 + b * sinPhi[k];
      ShapeSetPoint(buffer, i, j, Dbl3D{rho * st, rho * ct, z0 + b * cosPhi[k]});
    }
  }
  benchmark::ClobberMemory();
}

void FloorFileRead(benchmark::State& state) {
  const SettingsFile file(0, 0);
  const std::string path = file.Path.string();
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileOnce(path));
}

// Arguments: AspectRate, Columns (0, the circle, or a polygon's sides).
void FloorTrigAndStore(benchmark::State& state) {
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  for (auto _ : state) TrigAndStore(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), buffer.data());
}

// Both floors one after the other, as an execution meets them: the points
// are stored after the system calls of the read, which leave the caches and
// the address translations colder than a loop of (b) alone finds them.
void FloorSequence(benchmark::State& state) {
  const int aspect = static_cast<int>(state.range(0)), sides = static_cast<int>(state.range(1));
  const SettingsFile file(aspect, sides);
  const std::string path = file.Path.string();
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadFileOnce(path));
    TrigAndStore(aspect, sides, buffer.data());
  }
}

// One call of the module's sine, cosine or both against the C library's and
// LLVM libc's correctly rounded ones, in the same process on the same
// angles. Ranges: 0 |x| < pi / 4, both signs; 1 [0, 16 pi); 2 [0, 2048);
// 3 the angles sweeps form (section, ring and winding angles of the three
// grids for turn counts of both signs, multiples of pi / 2 among them, in
// the order a sweep takes them); 4 [0, 2^34). Throughput: the calls are
// independent; latency: each argument waits for the last result.
constexpr int Ranges = 5;

std::vector<double> Angles(int range) {
  std::vector<double> x;
  if (range == 3) {
    const int counts[] = {1, 2, 3, 5, -1, 7, 10, -3, 64, 1000};
    while (x.size() < 4096)
      for (const GridSize& grid : AspectRateGrids) {
        for (int j = 0; j < grid.Columns - 1; ++j) x.push_back((j * TwoPi) / (grid.Columns - 1));
        for (const int count : counts) {
          const double step = (count * TwoPi) / (grid.Rows - 1);
          for (int i = 0; i < grid.Rows - 1; ++i) x.push_back(step * i);
        }
      }
    x.resize(4096);
    return x;
  }
  const double width[] = {3.141592653589793 / 4, 16 * 3.141592653589793, 2048, 0, 0x1p34};
  uint64_t state = 88172645463325252u;
  for (int n = 0; n < 4096; ++n) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const double unit = static_cast<double>(state >> 11) * 0x1p-53;
    x.push_back(range == 0 ? (2 * unit - 1) * width[0] : unit * width[range]);
  }
  return x;
}

// The anchors, in a form the templates take (LLVM libc's where the build has it).
#ifdef VELORN_LLVM_LIBC_ANCHOR
extern "C" double llvm_libc_sin(double);
extern "C" double llvm_libc_cos(double);
extern "C" void llvm_libc_sincos(double, double*, double*);
#endif
double LibcSin(double x) { return std::sin(x); }
double LibcCos(double x) { return std::cos(x); }
void ModuleSinCos(double x, double* s, double* c) { SinCos(x, *s, *c); }
void LibcSinCos(double x, double* s, double* c) { sincos(x, s, c); }

// The sum keeps every call; in latency runs the next argument adds the
// result times zero (which is zero) to wait for it.
template <double (*F)(double), bool Latency>
void OneCall(benchmark::State& state) {
  const std::vector<double> x = Angles(static_cast<int>(state.range(0)));
  size_t k = 0;
  double sum = 0, last = 0;
  for (auto _ : state) {
    const double v = F(Latency ? x[k] + last * 0.0 : x[k]);
    if constexpr (Latency) last = v;
    else sum += v;
    k = (k + 1) & 4095;
  }
  benchmark::DoNotOptimize(sum + last);
}

template <void (*F)(double, double*, double*), bool Latency>
void BothCall(benchmark::State& state) {
  const std::vector<double> x = Angles(static_cast<int>(state.range(0)));
  size_t k = 0;
  double sum = 0, last = 0;
  for (auto _ : state) {
    double s, c;
    F(Latency ? x[k] + last * 0.0 : x[k], &s, &c);
    if constexpr (Latency) last = s + c;
    else sum += s + c;
    k = (k + 1) & 4095;
  }
  benchmark::DoNotOptimize(sum + last);
}

void Grids(benchmark::internal::Benchmark* b) {
  for (int aspect : {0, 1, 2}) b->Args({aspect, 0});
  for (int aspect : {0, 1, 2}) b->Args({aspect, 5});
}

BENCHMARK(Execution)->Apply(Grids)->ArgNames({"aspect", "columns"});
BENCHMARK(ReadSettingsOnly);
BENCHMARK(SweepRingOnly)->Apply(Grids)->ArgNames({"aspect", "columns"});
BENCHMARK(FloorFileRead);
BENCHMARK(FloorTrigAndStore)->Apply(Grids)->ArgNames({"aspect", "columns"});
BENCHMARK(FloorSequence)->Apply(Grids)->ArgNames({"aspect", "columns"});
#define VELORN_TRIG_BENCHMARK(Kind, F, Label)                                                    \
  BENCHMARK(Kind<F, false>)->Name(Label)->DenseRange(0, Ranges - 1)->ArgName("range"); \
  BENCHMARK(Kind<F, true>)->Name(Label "Latency")->DenseRange(0, Ranges - 1)->ArgName("range")
VELORN_TRIG_BENCHMARK(OneCall, Sin, "Sin");
VELORN_TRIG_BENCHMARK(OneCall, Cos, "Cos");
VELORN_TRIG_BENCHMARK(BothCall, ModuleSinCos, "SinCos");
VELORN_TRIG_BENCHMARK(OneCall, LibcSin, "LibcSin");
VELORN_TRIG_BENCHMARK(OneCall, LibcCos, "LibcCos");
VELORN_TRIG_BENCHMARK(BothCall, LibcSinCos, "LibcSinCos");
#ifdef VELORN_LLVM_LIBC_ANCHOR
VELORN_TRIG_BENCHMARK(OneCall, llvm_libc_sin, "LlvmSin");
VELORN_TRIG_BENCHMARK(OneCall, llvm_libc_cos, "LlvmCos");
VELORN_TRIG_BENCHMARK(BothCall, llvm_libc_sincos, "LlvmSinCos");
#endif

}  // namespace

BENCHMARK_MAIN();
