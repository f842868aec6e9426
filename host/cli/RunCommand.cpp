/*
 * Runs velorn run. It first refuses, as usage failures, outputs and options that make no sense,
 * then loads the module and executes it once with a zero fill and no keep mask. The grid read from
 * the buffer is scaled to millimetres and built into a mesh. With nothing to write, it prints a
 * summary and the mesh warnings. Otherwise every output and the preview are checked before
 * anything is written, warnings are given, all files are added to one OutputFiles and committed,
 * and the written names are listed.
 */
#include "host/cli/RunCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/module/Execution.h"
#include "host/common/Failure.h"
#include "host/common/PeopleText.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/MeshFormats.h"
#include "host/module/ModuleLoader.h"
#include "host/files/OutputFile.h"
#include "host/mesh/Preview.h"
#include "host/mesh/SelfIntersection.h"
#include "host/setup/SettingsInput.h"
#include "host/common/Utf16Text.h"

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The extension without its dot, in lower case; empty when there is none.
std::string Extension(const std::string& path) {
  // A dot before the last slash or backslash belongs to a folder, so "dir.v/mesh" gives "".
  // "a/b.OBJ" gives "obj", and "name." gives "".
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

// The format of each output, checked before anything runs.
std::vector<const MeshFormat*> OutputFormats(const RunRequest& request) {
  const bool toStdout = std::find(request.Outputs.begin(), request.Outputs.end(), "-") != request.Outputs.end();
  // --format must name a known format and is allowed only when some output is "-". Every "-" then
  // gets that one format.
  if (!request.Format.empty() && FindMeshFormat(request.Format) == nullptr)
    throw UsageFailure("--format accepts " + MeshFormatNames() + ", not '" + request.Format + "'");
  if (!request.Format.empty() && !toStdout)
    throw UsageFailure("--format " + request.Format + " names the format of -o - (standard output); a file's "
                       "format comes from its extension");
  std::vector<const MeshFormat*> formats;
  for (const std::string& out : request.Outputs) {
    if (out == "-") {
      if (request.Format.empty())
        throw UsageFailure("-o - writes to standard output: name the format with --format " + MeshFormatNames());
      formats.push_back(FindMeshFormat(request.Format));
      continue;
    }
    const std::string ext = Extension(out);
    // The preview's extension is refused under -o, since only --png writes a preview.
    if (ext == PreviewExtension)
      throw UsageFailure("-o " + out + ": a preview picture is written with --" + std::string(PreviewExtension) + " " + out);
    if (FindMeshFormat(ext) == nullptr)
      throw UsageFailure("-o " + out + ": unknown format '" + ext + "' (the name must end in ." +
                         MeshFormatNames() + "; or -o - with --format)");
    formats.push_back(FindMeshFormat(ext));
  }
  return formats;
}

// The bounding box uses the unscaled grid, so it is in the module's own units. An empty grid
// leaves the bounds at infinity and minus infinity.
void PrintSummary(const LoadedModule& module, const Grid& grid) {
  double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity()};
  double hi[3] = {-lo[0], -lo[1], -lo[2]};
  for (const Dbl3D& p : grid.Points) {
    const double c[3] = {p.X, p.Y, p.Z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  std::printf("module: %s\n", Printable(Utf16ToUtf8(module.Name())).c_str());
  std::printf("grid: RowCount %d, ColumnCount %d\n", grid.RowCount, grid.ColumnCount);
  std::printf("bounding box: X %s to %s, Y %s to %s, Z %s to %s\n", NumberText(lo[0]).c_str(), NumberText(hi[0]).c_str(),
              NumberText(lo[1]).c_str(), NumberText(hi[1]).c_str(), NumberText(lo[2]).c_str(), NumberText(hi[2]).c_str());
}

void Warn(const std::string& warning) { std::fprintf(stderr, "velorn: warning: %s\n", Printable(warning).c_str()); }

// The settings file's problems, the first MaxRepeatedWarnings of them and
// how many more; velorn check lists them all.
void WarnAboutSettings(const std::string& path, const std::vector<std::string>& problems) {
  // At most MaxRepeatedWarnings lines are printed, followed by one line counting the rest.
  for (size_t k = 0; k < problems.size() && k < MaxRepeatedWarnings; ++k) Warn("settings file " + path + ": " + problems[k]);
  if (problems.size() > MaxRepeatedWarnings)
    Warn("settings file " + path + ": and " + std::to_string(problems.size() - MaxRepeatedWarnings) +
         " more (velorn check lists them all)");
}

}  // namespace

void RunCommand(const RunRequest& request) {
  const std::vector<const MeshFormat*> formats = OutputFormats(request);
  const std::string png(PreviewExtension);
  // "-" skips the extension check, since standard output has no name.
  if (!request.Png.empty() && request.Png != "-" && Extension(request.Png) != png)
    throw UsageFailure("--" + png + " " + request.Png + ": the file name must end in ." + png);
  // Size is set only when --size is given, so it is refused without --png even at its default
  // value.
  if (request.Size && request.Png.empty()) throw UsageFailure("--size sets the size of the preview: use it with --" + png);

  const LoadedModule module(request.ModulePath);
  const SettingsInput settings(request.SettingsPath);
  WarnAboutSettings(request.SettingsPath, settings.Findings().Problems());
  Grid grid;
  // ReadGrid returns an optional failure instead of throwing, and the failure is rethrown here.
  if (MaybeFailure failure = ReadGrid(Execute(module, settings.Path(), 0, {}), grid)) throw *failure;
  const RingSettings& used = settings.Findings().Values;
  // The meshes are in millimetres; the grid file keeps the module's points.
  const double millimetres = request.Scale.value_or(DefaultScale);
  // The meshes and their checks use the scaled grid, while the summary and each format's Write are
  // handed the unscaled one.
  const Grid scaled = ScaledGrid(grid, millimetres);
  const Mesh mesh = BuildMesh(scaled, used, request.Crease.value_or(DefaultCreaseAngle));
  // The summary path writes nothing, so it needs none of the output checks below.
  if (request.Outputs.empty() && request.Png.empty()) {
    PrintSummary(module, grid);
    for (const std::string& w : MeshWarnings(grid, mesh, used, millimetres)) Warn(w);
    return;
  }

  // Every file is checked before the first is written: all or nothing.
  for (size_t k = 0; k < request.Outputs.size(); ++k) {
    const std::string problem = MeshFileProblem(*formats[k], scaled, mesh, used, millimetres);
    if (!problem.empty()) throw Failure{"output " + request.Outputs[k] + ": " + problem};
  }
  if (!request.Png.empty()) {
    // Coordinates are checked only when the mesh has triangles, so the message names the first
    // cause found.
    std::string problem = NoTrianglesCause(scaled, mesh, used);
    if (problem.empty()) problem = UnholdableCoordinates(mesh, false);
    if (!problem.empty()) throw Failure{"preview " + request.Png + ": " + problem};
  }
  // These are only warnings: the files are still written.
  for (const std::string& w : {NoVolumeCause(mesh, used, millimetres), SelfIntersectionCause(mesh, CrossingFaces(mesh))})
    if (!w.empty()) Warn(w);
  for (size_t k = 0; k < request.Outputs.size(); ++k)
    if (const std::string w = MeshFileWarning(*formats[k], scaled, mesh, used, millimetres); !w.empty())
      Warn("output " + request.Outputs[k] + ": " + w);
  OutputFiles files;
  files.Keep(request.SettingsPath, "settings file");
  for (size_t k = 0; k < request.Outputs.size(); ++k) {
    // UpOf gets null when --up was not given, leaving each format to choose its own axis.
    const UpAxis up = UpOf(*formats[k], request.Up ? &*request.Up : nullptr);
    files.Add(request.Outputs[k], formats[k]->Write({grid, mesh, used, up}));
  }
  if (!request.Png.empty()) files.Add(request.Png, PreviewPng(mesh, request.Size.value_or(DefaultPreviewSize)));
  // Taken before Commit, so the list of written files goes to stderr whenever the mesh goes to
  // standard output.
  const bool quiet = files.UsesStandardOutput();
  files.Commit();
  // Standard output carries the mesh when one goes there: the list of files
  // then goes to stderr.
  for (const std::string& out : request.Outputs)
    if (out != "-") std::fprintf(quiet ? stderr : stdout, "wrote %s\n", Printable(out).c_str());
  if (!request.Png.empty() && request.Png != "-")
    std::fprintf(quiet ? stderr : stdout, "wrote %s\n", Printable(request.Png).c_str());
}
