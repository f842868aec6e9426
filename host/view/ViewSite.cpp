#include "host/view/ViewSite.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <utility>

#include "host/common/Failure.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsFile.h"
#include "host/view/ViewQuery.h"
#include "host/view/WebAssets.h"
#include "settings/DecimalSeparator.h"
#include "settings/SettingKeys.h"
#include "settings/Utf16.h"

namespace {

// Longer targets are no view of the settings.
constexpr size_t MaxTargetLength = MaxQueryLength + 64;

ViewResponse Text(int status, const std::string& message) {
  return {status, "text/plain; charset=utf-8", message + "\n", "", false};
}

// The meshes the viewer serves, by path: "glb" for "/mesh.glb", or "".
std::string MeshFormatOf(std::string_view path) {
  for (const char* format : {"glb", "stl", "obj"})
    if (path == std::string("/mesh.") + format) return format;
  return "";
}

std::string MeshContentType(const std::string& format) {
  if (format == "glb") return "model/gltf-binary";
  if (format == "stl") return "model/stl";
  return "model/obj";
}

// A setting's value as JSON: a number, and 0 or 1 for a boolean.
nlohmann::json ValueJson(const SettingKey& key, const RingSettings& s) {
  switch (key.Rule) {
    case SettingRule::Integer: return s.*key.Integer;
    case SettingRule::FloatingPoint: return s.*key.FloatingPoint;
    case SettingRule::Boolean: break;
  }
  return s.*key.Boolean ? 1 : 0;
}

nlohmann::json SettingsJson(const RingSettings& s) {
  nlohmann::json json = nlohmann::json::object();
  for (const SettingKey& key : SettingKeys) json[Utf16ToUtf8(key.Key)] = ValueJson(key, s);
  return json;
}

// The keys in the module's order, with their rules and defaults.
nlohmann::json KeysJson() {
  const RingSettings defaults;
  nlohmann::json keys = nlohmann::json::array();
  for (const SettingKey& key : SettingKeys) {
    const char* rule = key.Rule == SettingRule::Integer ? "integer" : key.Rule == SettingRule::FloatingPoint ? "number" : "boolean";
    keys.push_back({{"key", Utf16ToUtf8(key.Key)}, {"rule", rule}, {"default", ValueJson(key, defaults)}});
  }
  return keys;
}

// What velorn check says about the settings file of these settings: values
// that are easy to misread, and anything the module would pass over.
std::vector<std::string> FindingsOf(const SettingsFindings& findings) {
  std::vector<std::string> lines;
  for (const SettingFinding& f : findings.Settings)
    if (!f.Note.empty() && f.Key != "Crystallized") lines.push_back(f.Key + " " + f.Value + ": " + f.Note);
  for (const std::string& problem : findings.Problems()) lines.push_back(problem);
  return lines;
}

}  // namespace

ViewSite::ViewSite(const LoadedModule& module, const RingSettings& start, std::vector<std::string> startProblems,
                   std::filesystem::path folder)
    : Module(module), Start(start), StartProblems(std::move(startProblems)), Folder(std::move(folder)) {}

Grid ViewSite::Execute(const RingSettings& settings, std::vector<std::string>* findings) {
  const std::string text = SettingsFileText(settings, QueryDecimalSeparator());
  std::lock_guard<std::mutex> lock(Executing);
  const std::filesystem::path path = Folder / ("settings-" + std::to_string(++Executions) + ".ini");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) throw std::runtime_error("cannot write a settings file in " + Folder.string());
  }
#ifdef _WIN32
  const std::u8string name = path.u8string();
  const std::string hostName(reinterpret_cast<const char*>(name.data()), name.size());
#else
  const std::string hostName = path.string();
#endif
  Grid grid;
  std::string error;
  const bool read = ReadGrid(::Execute(Module, hostName, 0, {}), grid, error);
  if (read && findings != nullptr) {
    try {
      *findings = FindingsOf(CheckSettingsFile(hostName));
    } catch (const Failure& f) {
      findings->push_back(f.Message);
    }
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (!read) throw std::runtime_error(error);
  return grid;
}

std::string ViewSite::Summary(const RingSettings& settings) {
  std::vector<std::string> findings;
  const Grid grid = Execute(settings, &findings);
  const Mesh mesh = BuildMesh(grid, settings);
  for (const std::string& problem : StartProblems) findings.push_back("the starting file: " + problem);
  const nlohmann::json summary = {
      {"module", Utf16ToUtf8(Module.Name())},
      {"settings", SettingsJson(settings)},
      {"query", QueryOf(settings)},
      {"grid", {{"RowCount", grid.RowCount}, {"ColumnCount", grid.ColumnCount}}},
      {"points", mesh.Vertices.size()},
      {"triangles", mesh.Faces.size()},
      {"findings", findings},
      {"keys", KeysJson()},
  };
  // Findings quote the file's own text, which need not be UTF-8.
  return summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ViewResponse ViewSite::Get(std::string_view target) {
  if (target.size() > MaxTargetLength)
    return Text(414, "the address is " + std::to_string(target.size()) + " characters long; a view takes at most " +
                         std::to_string(MaxTargetLength));
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);

  const std::string format = MeshFormatOf(path);
  const bool generated = path == "/" || path == "/view.json" || path == "/settings.ini" || !format.empty();
  if (!generated) {
    if (const WebAsset* asset = FindWebAsset(path))
      return {200, asset->ContentType, std::string(reinterpret_cast<const char*>(asset->Data), asset->Size), "", true};
    return Text(404, "nothing here: " + std::string(path) +
                         " (the viewer serves /, /view.json, /settings.ini, /mesh.glb, /mesh.stl and /mesh.obj)");
  }

  if (query.size() > MaxQueryLength)
    return Text(414, "the query is " + std::to_string(query.size()) + " characters long; settings take at most " +
                         std::to_string(MaxQueryLength));
  RingSettings settings = Start;
  std::string error;
  if (!ApplyQuery(query, settings, error)) return Text(400, error);

  try {
    if (path == "/") {
      const WebAsset* page = FindWebAsset("/index.html");
      return {200, page->ContentType, std::string(reinterpret_cast<const char*>(page->Data), page->Size), "", false};
    }
    if (path == "/view.json") return {200, "application/json", Summary(settings), "", false};
    if (path == "/settings.ini")
      return {200, "application/octet-stream", SettingsFileText(settings, QueryDecimalSeparator()), "settings.ini",
              false};
    const Grid grid = Execute(settings);
    const Mesh mesh = BuildMesh(grid, settings);
    // Settings whose ring has no triangles, or coordinates the format cannot
    // hold, have no file.
    const std::string problem = MeshFileProblem(format, grid, mesh, settings);
    if (!problem.empty()) return Text(422, problem);
    return {200, MeshContentType(format), MeshFile(format, grid, mesh, settings), "velorn." + format, false};
  } catch (const std::exception& e) {
    return Text(500, e.what());
  }
}
