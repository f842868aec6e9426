// velorn: the test host. Loads a Velorn module as a host application does,
// runs it on a settings file and turns the result into files and pictures.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/Execution.h"
#include "host/Mesh.h"
#include "host/MeshChecks.h"
#include "host/MeshFormats.h"
#include "host/ModuleLoader.h"
#include "host/OutputFile.h"
#include "host/Preview.h"
#include "host/SettingsFile.h"
#include "settings/DecimalSeparator.h"
#include "settings/Utf16.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Every failure ends the command with one line on stderr.
struct Failure {
  // The text printed after "velorn: " on stderr; Main turns a thrown Failure into exit status 1.
  std::string Message;
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Returns the text from the last dot on, lower-cased, but only when that dot comes after the last
// slash or backslash. For example, "out/Mesh.OBJ" gives ".obj", while "a.dir/file" gives ""
// because its dot lies before the slash.
std::string Extension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

LoadedModule LoadModule(const std::string& path) {
  LoadedModule module;
  std::string error;
  // The loader's message becomes the whole failure line, unchanged.
  if (!module.Load(path, error)) throw Failure{error};
  return module;
}

// The host reads the file itself first, so that a file the user named but
// nobody can read is an error rather than a ring of defaults.
void CheckReadable(const std::string& settingsPath) {
  std::string bytes, error;
  if (!ReadWholeFile(settingsPath, bytes, error)) throw Failure{"settings file " + error};
}

void Write(const std::string& path, const std::string& bytes) {
  std::string error;
  // "wrote" is printed only after the file was written successfully; a write error is reported
  // with the prefix "output ".
  if (!WriteFileAtomically(path, bytes, error)) throw Failure{"output " + error};
  std::printf("wrote %s\n", path.c_str());
}

std::string Number(double v) {
  char text[64];
  // %.9g keeps at most nine significant digits and drops trailing zeros, so 0.1 prints as 0.1 and
  // 1e9 switches to exponent form as 1e+09.
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

void PrintSummary(const LoadedModule& module, const Grid& grid) {
  // The box starts from +infinity to -infinity so the first point sets both ends; a grid without
  // points prints inf to -inf.
  double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity()};
  double hi[3] = {-lo[0], -lo[1], -lo[2]};
  for (const Dbl3D& p : grid.Points) {
    const double c[3] = {p.X, p.Y, p.Z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  std::printf("module: %s\n", Utf16ToUtf8(module.Name()).c_str());
  std::printf("grid: RowCount %d, ColumnCount %d\n", grid.RowCount, grid.ColumnCount);
  std::printf("bounding box: X %s to %s, Y %s to %s, Z %s to %s\n", Number(lo[0]).c_str(), Number(hi[0]).c_str(),
              Number(lo[1]).c_str(), Number(hi[1]).c_str(), Number(lo[2]).c_str(), Number(hi[2]).c_str());
}

Grid ExecuteForGrid(const LoadedModule& module, const std::string& settingsPath) {
  Grid grid;
  std::string error;
  // Runs the module with fill byte 0 and no keep mask, then parses the returned buffer as a grid.
  if (!ReadGrid(Execute(module, settingsPath, 0, {}), grid, error)) throw Failure{error};
  return grid;
}

void Warn(const std::string& warning) { std::fprintf(stderr, "velorn: warning: %s\n", warning.c_str()); }

void RunCommand(const std::string& modulePath, const std::string& settingsPath, const std::vector<std::string>& outputs,
                const std::string& png, int size, double crease) {
  // Every output name is checked before the module is loaded, so a wrong extension fails without
  // running anything.
  for (const std::string& out : outputs) {
    const std::string ext = Extension(out);
    // substr(1) drops the dot, so ".obj" is checked as "obj".
    if (ext.empty() || !IsMeshFormat(ext.substr(1)))
      throw Failure{"output " + out + ": unknown format '" + ext + "' (use .obj, .stl, .ply, .glb or .json)"};
  }
  if (!png.empty() && Extension(png) != ".png") throw Failure{"preview " + png + ": the file name must end in .png"};
  const LoadedModule module = LoadModule(modulePath);
  CheckReadable(settingsPath);
  const Grid grid = ExecuteForGrid(module, settingsPath);
  const RingSettings used = SettingsUsed(settingsPath);
  const Mesh mesh = BuildMesh(grid, crease);
  // With neither outputs nor a preview, the command only prints the summary and any mesh warnings,
  // and writes nothing.
  if (outputs.empty() && png.empty()) {
    PrintSummary(module, grid);
    for (const std::string& w : MeshWarnings(grid, mesh, used)) Warn(w);
    return;
  }
  // Every file is checked before the first is written: all or nothing.
  for (const std::string& out : outputs) {
    const std::string problem = MeshFileProblem(Extension(out).substr(1), grid, mesh, used);
    if (!problem.empty()) throw Failure{"output " + out + ": " + problem};
  }
  if (!png.empty()) {
    // The preview is refused with the first non-empty result, taking NoTrianglesCause first and
    // UnholdableCoordinates only when that is empty.
    std::string problem = NoTrianglesCause(grid, mesh, used);
    if (problem.empty()) problem = UnholdableCoordinates(mesh, false);
    if (!problem.empty()) throw Failure{"preview " + png + ": " + problem};
  }
  // A non-empty NoVolumeCause result is only a warning; writing still goes ahead.
  if (const std::string flat = NoVolumeCause(mesh, used); !flat.empty()) Warn(flat);
  // Files are written in the order given, each through WriteFileAtomically on its own, and the
  // preview comes last.
  for (const std::string& out : outputs) Write(out, MeshFile(Extension(out).substr(1), grid, mesh, used));
  if (!png.empty()) Write(png, PreviewPng(mesh, size));
}

void DumpCommand(const std::string& modulePath, const std::string& settingsPath, int fill, const std::string& maskPath,
                 const std::string& out) {
  std::vector<uint8_t> mask;
  if (!maskPath.empty()) {
    std::string bytes, error;
    if (!ReadWholeFile(maskPath, bytes, error)) throw Failure{"keep mask " + error};
    // The byte count must equal SHAPE_GRID_SIZE squared exactly, and this is checked before the
    // module is loaded.
    if (bytes.size() != SHAPE_GRID_SIZE * SHAPE_GRID_SIZE)
      throw Failure{"keep mask " + maskPath + ": must be 66049 bytes (257 by 257), not " +
                    std::to_string(bytes.size())};
    mask.assign(bytes.begin(), bytes.end());
  }
  const LoadedModule module = LoadModule(modulePath);
  CheckReadable(settingsPath);
  // The command line limits fill to 0 through 255, so narrowing it to a byte loses nothing.
  const std::vector<uint8_t> buffer = Execute(module, settingsPath, static_cast<uint8_t>(fill), mask);
  Write(out, std::string(buffer.begin(), buffer.end()));
}

int Main(int argc, char** argv) {
  CLI::App app{"The Velorn test host: runs the plug-in module as a host application does.", "velorn"};
  app.require_subcommand(1);
  // The default is set before parsing; name, run and dump all bind --module to this same variable,
  // so whichever subcommand runs may overwrite it.
  std::string modulePath = ExecutableDirectory() + "Velorn.qdx";
  const std::string moduleHelp = "the module to load (default: Velorn.qdx beside velorn)";
  const auto finite = CLI::Validator(
      [](std::string& text) {
        // strtod reads only the leading number, so "inf", "nan" or an overflowing 1e999 are
        // refused here; an empty returned string means the value passes.
        const double v = std::strtod(text.c_str(), nullptr);
        return std::isfinite(v) ? std::string() : "must be a finite number, not " + text;
      },
      "NUMBER");

  CLI::App* name = app.add_subcommand("name", "print the module's display name");
  name->add_option("--module", modulePath, moduleHelp);

  RingSettings settings;
  std::string settingsOut;
  CLI::App* write = app.add_subcommand("settings", "write a settings file as a host does");
  write->add_option("--type", settings.Type, "turns around the axis, minus one");
  write->add_option("--aspect-rate", settings.AspectRate, "grid: 0 33x33, 1 65x17, 2 129x9");
  write->add_option("--count", settings.Count, "windings factor");
  write->add_option("--r1", settings.R1, "core winding radius, 1/128 units")->check(finite);
  write->add_option("--r2", settings.R2, "tube radius, 1/128 units")->check(finite);
  write->add_option("--columns", settings.Columns, "polygon sides (3 to 8), 0 for a circle");
  write->add_option("--twist", settings.Twist, "whole turns of the polygon along the ring");
  int crystallized = 1;
  // Parsed as an int restricted to 0 or 1 and copied into the bool field only after parsing.
  write->add_option("--crystallized", crystallized, "polygon points on the corners")->check(CLI::IsMember({0, 1}));
  write->add_option("-o,--output", settingsOut, "the settings file to write")->required();

  std::string settingsPath, pngPath;
  std::vector<std::string> outputs;
  int size = 512;
  double crease = DefaultCreaseAngle;
  CLI::App* run = app.add_subcommand("run", "execute once and export the surface");
  run->add_option("settings", settingsPath, "the settings file")->required();
  run->add_option("--module", modulePath, moduleHelp);
  run->add_option("-o,--output", outputs, "a .obj, .stl, .ply, .glb or .json file to write (repeatable)");
  run->add_option("--png", pngPath, "a preview picture to write");
  run->add_option("--size", size, "the preview's width and height in pixels")->check(CLI::Range(16, MaxPreviewSize));
  run->add_option("--crease", crease, "degrees: faces meeting more sharply keep a sharp edge (0 to 180)")
      ->check(CLI::Range(0.0, 180.0));

  std::string dumpOut, maskPath;
  int fill = 0;
  CLI::App* dump = app.add_subcommand("dump", "execute once and write the whole host buffer");
  dump->add_option("settings", settingsPath, "the settings file")->required();
  dump->add_option("--module", modulePath, moduleHelp);
  dump->add_option("--fill", fill, "the byte every buffer byte starts as")->check(CLI::Range(0, 255));
  dump->add_option("--keep-mask", maskPath, "257 by 257 keep-mask bytes for the buffer");
  dump->add_option("-o,--output", dumpOut, "the buffer file to write")->required();

  // A first argument that is neither an option nor one of the four subcommand names gets its own
  // message and status 2 before CLI11 parses anything.
  const CLI::App* commands[] = {name, write, run, dump};
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(std::begin(commands), std::end(commands), [&](const CLI::App* c) { return c->check_name(argv[1]); })) {
    std::fprintf(stderr, "velorn: unknown command '%s' (use name, settings, run or dump)\n", argv[1]);
    return 2;
  }
  try {
    // CLI::Success covers help requests, which app.exit answers; any other parse error prints one
    // line and returns status 2.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "velorn: %s\n", e.what());
    return 2;
  }

  try {
    // require_subcommand(1) makes exactly one of these branches run.
    if (name->parsed()) {
      const LoadedModule module = LoadModule(modulePath);
      std::printf("%s\n", Utf16ToUtf8(module.Name()).c_str());
    } else if (write->parsed()) {
      settings.Crystallized = crystallized != 0;
      Write(settingsOut, SettingsFileText(settings, QueryDecimalSeparator()));
    } else if (run->parsed()) {
      RunCommand(modulePath, settingsPath, outputs, pngPath, size, crease);
    } else if (dump->parsed()) {
      DumpCommand(modulePath, settingsPath, fill, maskPath, dumpOut);
    }
  } catch (const Failure& f) {
    // Command failures exit with 1 and parse errors with 2; a std::exception from a library call
    // is printed the same way as a Failure.
    std::fprintf(stderr, "velorn: %s\n", f.Message.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velorn: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // Console output is set to UTF-8 so the UTF-8 text that Main prints shows correctly.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  // Wide arguments become UTF-8 so Main sees narrow strings as on other systems; args owns the
  // text the pointers point into, so it must outlive the call to Main.
  for (int k = 0; k < argc; ++k) args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[k])));
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
