// Timings on Windows (run under Wine by the test command), printed and never
// judged: medians of short batches, in the same process.
// 1. One call of the module's Sin and Cos against the C run-time's sin, on
//    angles as the grids form them and on angles up to 2^34.
// 2. One execution of the module for a 129 by 9 octagon twisted 3 times,
//    against the 8 GetPrivateProfileStringW lookups and the flush that any
//    reader of the same settings file makes.
//   velorn_wine_timing [SECONDS]   (default 0.5: the time each figure takes)
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/setup/SettingsFile.h"
#include "settings/SettingKeys.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

namespace {

double Now() {
  static const double period = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * period;
}

double Median(std::vector<double>& v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Median seconds per operation of each body: batches of `operations` runs,
// the bodies taking turns (so that a busy machine weighs on both alike), for
// about `seconds` in all.
template <class... Bodies>
std::vector<double> PerOperation(double seconds, int operations, Bodies... bodies) {
  std::vector<std::vector<double>> batches(sizeof...(Bodies));
  const double end = Now() + seconds;
  do {
    size_t k = 0;
    (
        [&] {
          const double start = Now();
          bodies();
          batches[k++].push_back((Now() - start) / operations);
        }(),
        ...);
  } while (Now() < end || batches[0].size() < 5);
  std::vector<double> medians;
  for (auto& b : batches) medians.push_back(Median(b));
  return medians;
}

volatile double Sink;

// The sum keeps every call; the C run-time's sin through a pointer the
// compiler cannot see through, so that it is called, not folded.
double (*volatile CrtSin)(double) = &std::sin;

void CompareSines(double seconds) {
  std::mt19937_64 random(1);
  const struct {
    const char* Name;
    double Limit;
  } ranges[] = {{"angles below 16 pi", 16 * 3.141592653589793}, {"angles below 2^34", 0x1p34}};
  for (const auto& range : ranges) {
    std::vector<double> x(4096);
    for (double& v : x) v = std::generate_canonical<double, 64>(random) * range.Limit;
    double (*crt)(double) = CrtSin;
    const std::vector<double> t = PerOperation(
        seconds / 2, 4096,
        [&] {
          double sum = 0;
          for (const double v : x) sum += Sin(v);
          Sink = sum;
        },
        [&] {
          double sum = 0;
          for (const double v : x) sum += Cos(v);
          Sink = sum;
        },
        [&] {
          double sum = 0;
          for (const double v : x) sum += crt(v);
          Sink = sum;
        });
    const double own = t[0], ownCos = t[1], theirs = t[2];
    std::printf("%-20s Sin %6.1f ns  Cos %6.1f ns  C run-time sin %6.1f ns  Sin / sin = %.2f\n", range.Name,
                own * 1e9, ownCos * 1e9, theirs * 1e9, own / theirs);
  }
}

using ExecFunction = void (*)(const char16_t* const*, void*);

int CompareExecution(double seconds) {
  wchar_t exe[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring module(exe, length);
  module = module.substr(0, module.find_last_of(L"\\/") + 1) + L"Velorn.qdx";
  HMODULE handle = LoadLibraryW(module.c_str());
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load Velorn.qdx beside the program\n");
    return 1;
  }
  const auto exec = reinterpret_cast<ExecFunction>(reinterpret_cast<void*>(GetProcAddress(handle, "PluginExecKX7")));
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"velorn-timing-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  RingSettings settings;
  settings.AspectRate = 2, settings.Columns = 8, settings.Twist = 3;
  const std::string text = SettingsFileText(settings, u'.');
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);

  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  const std::u16string path16(path.begin(), path.end());
  const char16_t* pathRef = path16.c_str();
  constexpr int batch = 5;
  const std::vector<double> t = PerOperation(
      seconds, batch,
      [&] {
        for (int n = 0; n < batch; ++n) exec(&pathRef, buffer.data());
      },
      [&] {
        wchar_t value[2048];
        for (int n = 0; n < batch; ++n) {
          for (const SettingKey& key : SettingKeys)
            GetPrivateProfileStringW(L"Setup", reinterpret_cast<const wchar_t*>(key.Key.data()), L"", value, 2048,
                                     path.c_str());
          WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
        }
      });
  const double execution = t[0], lookups = t[1];
  DeleteFileW(path.c_str());
  FreeLibrary(handle);
  std::printf("129 by 9 octagon, twist 3: execution %.3f ms, its 8 lookups and flush %.3f ms, ratio %.3f\n",
              execution * 1e3, lookups * 1e3, execution / lookups);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
  CompareSines(seconds);
  return CompareExecution(seconds);
}
