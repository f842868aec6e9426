// The WebAssembly build's exports: the module's own export run on a settings
// file's bytes, and what the viewer's page and the npm package need around
// it (the settings check, the settings file, the summary, the mesh for
// three.js and the mesh files), each the host's own code. Strings cross as
// UTF-8 bytes in the module's memory; a call's answer stays in one result
// (VelornResult, VelornResultSize) until the next call.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "host/module/Execution.h"
#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsFile.h"
#include "host/view/ViewQuery.h"
#include "host/view/ViewSummary.h"
#include "settings/DecimalSeparatorWasm.h"
#include "settings/ProfileFileWasm.h"
#include "host/common/Utf16Text.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

#define VELORN_WASM_EXPORT(name) extern "C" __attribute__((export_name(#name), visibility("default")))

// The module's exports (Velorn/Velorn.cpp), compiled in unchanged.
extern "C" const char16_t* PluginNameKX7();
extern "C" void PluginExecKX7(const char16_t* const* pathRef, void* buffer);

namespace {

std::string Result;

// A status for the caller: the result holds the answer, or why there is none.
enum Status : int32_t { Done = 0, Refused = 1 };

int32_t Answer(std::string text, Status status = Done) {
  Result = std::move(text);
  return status;
}

std::string_view Bytes(const char* data, size_t size) { return {data, size}; }

// The settings file's bytes as the module reads them: the path any name.
void ExecuteBytes(std::string_view file, char16_t separator, void* buffer) {
  ChooseDecimalSeparator(separator);
  ProvideProfileBytes(file);
  const char16_t* path = u"settings.ini";
  PluginExecKX7(&path, buffer);
  ProvideProfileBytes({});
}

// One execution of the settings, through the settings file a host writes
// for them, on a clear buffer, as `velorn view` executes its module.
MaybeFailure ExecuteSettings(const RingSettings& settings, char16_t separator, Grid& grid, std::string& fileText) {
  fileText = SettingsFileText(settings, separator);
  std::vector<uint8_t> buffer(SHAPE_BUFFER_SIZE, 0);
  ExecuteBytes(fileText, separator, buffer.data());
  return ReadGrid(buffer, grid);
}

template <typename T>
void Append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The mesh as three.js draws it: a vertex for each pair of normal and texture
// coordinate a point has. Little-endian: the counts of vertices and
// triangles (uint32), then the positions (float32 x y z), normals (float32 x
// y z), texture coordinates (float32 u v) and the triangles' vertex indices
// (uint32), each an array of its own.
std::string GeometryBytes(const Grid& grid, const RingSettings& settings, double creaseAngle) {
  const VertexArrays arrays = SplitVertices(BuildMesh(grid, settings, creaseAngle));
  std::string out;
  Append(out, static_cast<uint32_t>(arrays.Positions.size()));
  Append(out, static_cast<uint32_t>(arrays.Triangles.size()));
  for (const auto* points : {&arrays.Positions, &arrays.Normals})
    for (const Dbl3D& p : *points)
      for (double c : {p.X, p.Y, p.Z}) Append(out, static_cast<float>(c));
  for (const auto& uv : arrays.TexCoords)
    for (double c : uv) Append(out, static_cast<float>(c));
  for (const auto& triangle : arrays.Triangles)
    for (uint32_t v : triangle) Append(out, v);
  return out;
}

// The summary and the geometry of one execution: the summary's length
// (uint32), its JSON, padding to a multiple of four bytes, the geometry.
int32_t View(const RingSettings& settings, std::vector<std::string> notes, char16_t separator, double creaseAngle) {
  std::string fileText;
  Grid grid;
  if (const MaybeFailure failure = ExecuteSettings(settings, separator, grid, fileText))
    return Answer(failure->Message, Refused);
  for (const std::string& finding : FindingsOf(CheckSettingsText(fileText))) notes.push_back(finding);
  const std::string summary =
      ViewSummary({Utf16ToUtf8(PluginNameKX7()), "WebAssembly", settings, grid, std::move(notes), {}, separator});
  std::string out;
  Append(out, static_cast<uint32_t>(summary.size()));
  out += summary;
  out.resize((out.size() + 3) / 4 * 4, ' ');
  out += GeometryBytes(grid, settings, creaseAngle);
  return Answer(std::move(out));
}

}  // namespace

VELORN_WASM_EXPORT(VelornAlloc) void* VelornAlloc(size_t size) { return std::malloc(size != 0 ? size : 1); }
VELORN_WASM_EXPORT(VelornFree) void VelornFree(void* data) { std::free(data); }
VELORN_WASM_EXPORT(VelornResult) const char* VelornResult() { return Result.data(); }
VELORN_WASM_EXPORT(VelornResultSize) size_t VelornResultSize() { return Result.size(); }

// The module's name, NUL-terminated UTF-16, as PluginNameKX7 gives it.
VELORN_WASM_EXPORT(VelornName) const char16_t* VelornName() { return PluginNameKX7(); }

// The module on a settings file's bytes, read with separator as the decimal
// separator, into the host's record (SHAPE_BUFFER_SIZE bytes).
VELORN_WASM_EXPORT(VelornExecute)
void VelornExecute(const char* file, size_t size, uint32_t separator, void* buffer) {
  ExecuteBytes(Bytes(file, size), static_cast<char16_t>(separator), buffer);
}

// The module's sine and cosine.
VELORN_WASM_EXPORT(VelornSin) double VelornSin(double x) { return Sin(x); }
VELORN_WASM_EXPORT(VelornCos) double VelornCos(double x) { return Cos(x); }

// What the module makes of a settings file's bytes, as velorn check finds
// it, as JSON: the settings, their query, the problems (the file's keys the
// module passes over or cannot read), the findings the page lists, and the
// report velorn check prints.
VELORN_WASM_EXPORT(VelornCheck) int32_t VelornCheck(const char* file, size_t size, uint32_t separator) {
  ChooseDecimalSeparator(static_cast<char16_t>(separator));
  const SettingsFindings findings = CheckSettingsText(Bytes(file, size));
  const nlohmann::json json = {{"settings", SettingsJson(findings.Values)},
                               {"query", QueryOf(findings.Values)},
                               {"problems", findings.Problems()},
                               {"findings", FindingsOf(findings)},
                               {"report", FindingsReport(findings)}};
  return Answer(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The settings file for the settings a query names (as a program's request
// reads it: a problem refuses it), with separator.
VELORN_WASM_EXPORT(VelornSettingsFile)
int32_t VelornSettingsFile(const char* query, size_t size, uint32_t separator) {
  RingSettings settings;
  if (const MaybeFailure failure = ApplyQuery(Bytes(query, size), settings)) return Answer(failure->Message, Refused);
  return Answer(SettingsFileText(settings, static_cast<char16_t>(separator)));
}

// The page's view of the settings a query names, read as a person's link
// (what it gets wrong is among the findings), on top of the defaults.
VELORN_WASM_EXPORT(VelornView)
int32_t VelornView(const char* query, size_t size, uint32_t separator, double creaseAngle) {
  RingSettings settings;
  if (size > MaxQueryLength) return Answer(QueryTooLong(size), Refused);
  std::vector<std::string> notes = AddressFindings(Bytes(query, size), settings);
  return View(settings, std::move(notes), static_cast<char16_t>(separator), creaseAngle);
}

// The page's view of a settings file opened in it, read with the module's
// parser and rules; what it gets wrong is among the findings.
VELORN_WASM_EXPORT(VelornOpen)
int32_t VelornOpen(const char* file, size_t size, uint32_t separator, double creaseAngle) {
  if (size > MaxOpenedFileBytes) return Answer(OpenedFileTooLong(size), Refused);
  ChooseDecimalSeparator(static_cast<char16_t>(separator));
  const SettingsFindings findings = CheckSettingsText(Bytes(file, size));
  if (!findings.NotSettingsFile.empty()) return Answer(NotSettingsFileText(findings), Refused);
  std::vector<std::string> notes;
  for (const std::string& problem : findings.Problems()) notes.push_back("the file: " + problem);
  return View(findings.Values, std::move(notes), static_cast<char16_t>(separator), creaseAngle);
}

// The mesh for three.js alone (GeometryBytes) for the settings a query names.
VELORN_WASM_EXPORT(VelornGeometry)
int32_t VelornGeometry(const char* query, size_t size, uint32_t separator, double creaseAngle) {
  RingSettings settings;
  if (const MaybeFailure failure = ApplyQuery(Bytes(query, size), settings)) return Answer(failure->Message, Refused);
  std::string fileText;
  Grid grid;
  if (const MaybeFailure failure = ExecuteSettings(settings, static_cast<char16_t>(separator), grid, fileText))
    return Answer(failure->Message, Refused);
  return Answer(GeometryBytes(grid, settings, creaseAngle));
}

// A mesh file of the format with this extension for the settings a query
// names, with its crease angle beside them ("crease=45"), as `velorn view`
// serves it at /mesh.EXT: the file's bytes, or why it cannot be written.
VELORN_WASM_EXPORT(VelornMeshFile)
int32_t VelornMeshFile(const char* extension, size_t extensionSize, const char* query, size_t size,
                       uint32_t separator) {
  const MeshFormat* format = FindMeshFormat(Bytes(extension, extensionSize));
  if (format == nullptr) return Answer("no format " + std::string(extension, extensionSize) + ": " + MeshFormatNames(), Refused);
  std::string settingsQuery(Bytes(query, size));
  double creaseAngle = DefaultCreaseAngle;
  if (const MaybeFailure failure = TakeCreaseAngle(settingsQuery, creaseAngle)) return Answer(failure->Message, Refused);
  RingSettings settings;
  if (const MaybeFailure failure = ApplyQuery(settingsQuery, settings)) return Answer(failure->Message, Refused);
  std::string fileText;
  Grid grid;
  if (const MaybeFailure failure = ExecuteSettings(settings, static_cast<char16_t>(separator), grid, fileText))
    return Answer(failure->Message, Refused);
  const Mesh mesh = BuildMesh(grid, settings, creaseAngle);
  const std::string problem = MeshFileProblem(*format, grid, mesh, settings);
  if (!problem.empty()) return Answer(problem, Refused);
  return Answer(format->Write({grid, mesh, settings, format->Up}));
}
