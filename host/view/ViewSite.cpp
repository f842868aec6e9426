#include "host/view/ViewSite.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <utility>

#include "host/common/Failure.h"
#include "host/files/RandomName.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/MeshFormats.h"
#include "host/mesh/SelfIntersection.h"
#include "host/setup/SettingsCheck.h"
#include "host/module/Execution.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "host/view/ViewQuery.h"
#include "host/view/WebAssets.h"
#include "settings/DecimalSeparator.h"
#include "settings/SettingKeys.h"
#include "settings/Utf16.h"

namespace {

// Longer targets are no view of the settings.
constexpr size_t MaxTargetLength = MaxQueryLength + 64;

// Executions kept for a repeated request.
constexpr size_t RecentExecutions = 8;

// A path as the module takes it: UTF-8.
std::string HostName(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string name = path.u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
#else
  return path.string();
#endif
}

ViewResponse Text(int status, const std::string& message) {
  return {status, "text/plain; charset=utf-8", message + "\n", "", false};
}

// The files the viewer serves, by path: "/mesh." and a format's extension.
constexpr std::string_view MeshPath = "/mesh.";

const MeshFormat* MeshFormatOf(std::string_view path) {
  if (path.substr(0, MeshPath.size()) != MeshPath) return nullptr;
  return FindMeshFormat(path.substr(MeshPath.size()));
}

// The formats for the page's download links: name, path and media type.
nlohmann::json FormatsJson() {
  nlohmann::json formats = nlohmann::json::array();
  for (const MeshFormat& f : MeshFormats())
    formats.push_back({{"extension", f.Extension},
                       {"name", f.Name},
                       {"path", std::string(MeshPath) + std::string(f.Extension)},
                       {"mediaType", f.MediaType}});
  return formats;
}

// "/mesh.obj, /mesh.stl ... and /mesh.json".
std::string MeshPaths() {
  std::string paths;
  const auto formats = MeshFormats();
  for (size_t k = 0; k < formats.size(); ++k)
    paths += std::string(k == 0 ? "" : k + 1 == formats.size() ? " and " : ", ") + std::string(MeshPath) +
             std::string(formats[k].Extension);
  return paths;
}

// A setting's value as JSON: a number, and 0 or 1 for a boolean.
nlohmann::json ValueJson(const SettingKey& key, const RingSettings& s) {
  struct Json {
    nlohmann::json operator()(int32_t v) const { return v; }
    nlohmann::json operator()(double v) const { return v; }
    nlohmann::json operator()(bool v) const { return v ? 1 : 0; }
  };
  return VisitField(key, s, Json{});
}

nlohmann::json SettingsJson(const RingSettings& s) {
  nlohmann::json json = nlohmann::json::object();
  for (const SettingKey& key : SettingKeys) json[Utf16ToUtf8(key.Key)] = ValueJson(key, s);
  return json;
}

// The keys in the module's order, with what the page needs to show each:
// its kind ("integer", "number" or "boolean"), default and help; the
// integers' range; a slider's range, or the values that have a meaning of
// their own and what every other value means.
nlohmann::json KeysJson() {
  const RingSettings defaults;
  nlohmann::json keys = nlohmann::json::array();
  for (const SettingKey& key : SettingKeys) {
    nlohmann::json json = {{"key", Utf16ToUtf8(key.Key)}, {"rule", KindName(key)}, {"default", ValueJson(key, defaults)},
                           {"help", key.Help}};
    if (key.Rule == SettingRule::Integer)
      json["range"] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    const std::vector<NamedValue> named = NamedValues(key);
    if (!named.empty()) {
      json["values"] = nlohmann::json::array();
      for (const NamedValue& v : named) json["values"].push_back({v.Value, v.Meaning});
      json["other"] = OtherValuesMeaning(key);
    } else if (key.Rule != SettingRule::Boolean) {
      json["slider"] = {{"min", key.Slider.Min}, {"max", key.Slider.Max}, {"step", key.Slider.Step}};
    }
    keys.push_back(json);
  }
  return keys;
}

// What velorn check says about the settings file of these settings: values
// that are easy to misread, and anything the module would pass over.
std::vector<std::string> FindingsOf(const SettingsFindings& findings) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < findings.Settings.size(); ++k) {
    const SettingFinding& f = findings.Settings[k];
    if (!f.Note.empty() && SettingKeys[k].Rule != SettingRule::Boolean) lines.push_back(f.Key + " " + f.Value + ": " + f.Note);
  }
  for (const std::string& problem : findings.Problems()) lines.push_back(problem);
  return lines;
}

}  // namespace

ViewSite::ViewSite(const LoadedModule& module, const RingSettings& start, std::vector<std::string> startProblems,
                   TempFolder& folder)
    : Module(module), Start(start), StartProblems(std::move(startProblems)), Folder(folder), Nonce(RandomName(24)) {}

std::shared_ptr<const ViewSite::Outcome> ViewSite::Execute(const RingSettings& settings) {
  const std::string key = QueryOf(settings);
  const std::string text = SettingsFileText(settings, QueryDecimalSeparator());
  std::lock_guard<std::mutex> lock(Executing);
  for (const auto& [query, outcome] : Recent)
    if (query == key) return outcome;
  const std::filesystem::path path = Folder.WriteFile("settings-" + std::to_string(++Executions) + ".ini", text);
  const std::string hostName = HostName(path);
  auto outcome = std::make_shared<Outcome>();
  std::string error;
  const bool read = ReadGrid(::Execute(Module, hostName, 0, {}), outcome->Points, error);
  // The file as written, without reading it again.
  if (read) outcome->Findings = FindingsOf(CheckSettingsText(text));
  Folder.Remove(path);
  if (!read) throw Failure(error);
  Recent.emplace_front(key, outcome);
  if (Recent.size() > RecentExecutions) Recent.pop_back();
  return outcome;
}

std::string ViewSite::Summary(const RingSettings& settings, const std::vector<std::string>& notes) {
  const std::shared_ptr<const Outcome> outcome = Execute(settings);
  const Grid& grid = outcome->Points;
  const Mesh mesh = BuildMesh(grid, settings);
  std::vector<std::string> findings = notes;
  findings.insert(findings.end(), outcome->Findings.begin(), outcome->Findings.end());
  for (const std::string& warning : MeshWarnings(grid, mesh, settings)) findings.push_back(warning);
  for (const std::string& problem : StartProblems) findings.push_back("the starting file: " + problem);
  const nlohmann::json summary = {
      {"module", Utf16ToUtf8(Module.Name())},
      {"settings", SettingsJson(settings)},
      {"query", QueryOf(settings)},
      {"grid", {{"RowCount", grid.RowCount}, {"ColumnCount", grid.ColumnCount}}},
      {"points", mesh.Vertices.size()},
      {"triangles", mesh.Faces.size()},
      // The triangles (in /mesh.glb's order) that cross another.
      {"crossingTriangles", CrossingFaces(mesh)},
      {"findings", findings},
      // Why the page's mesh, a GLB, cannot be had (the 422's reason), or "".
      {"nothingToDraw", MeshFileProblem(*FindMeshFormat("glb"), grid, mesh, settings)},
      {"keys", KeysJson()},
      {"decimalSeparator", Utf16ToUtf8(std::u16string(1, QueryDecimalSeparator()))},
      {"maxOpenedFileBytes", MaxOpenedFileBytes},
      {"formats", FormatsJson()},
  };
  // Findings quote the file's own text, which need not be UTF-8.
  return summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

uint64_t ViewSite::ModuleExecutions() {
  std::lock_guard<std::mutex> lock(Executing);
  return Executions;
}

bool ViewSite::Posted(std::string_view path) { return path == "/open.json"; }

ViewResponse ViewSite::Post(std::string_view target, std::string_view contentType, std::string_view body) {
  const std::string_view path = target.substr(0, target.find('?'));
  if (!Posted(path)) return Text(405, "only /open.json takes a POST");
  if (contentType.substr(0, contentType.find(';')) != "application/octet-stream")
    return Text(415, "/open.json takes the settings file's bytes as application/octet-stream");
  if (body.size() > MaxOpenedFileBytes)
    return Text(413, "the file is " + std::to_string(body.size()) + " bytes long; a settings file takes at most " +
                         std::to_string(MaxOpenedFileBytes));
  try {
    // The file's bytes as the module's parser and rules read them.
    const SettingsFindings findings = CheckSettingsText(body);
    std::vector<std::string> notes;
    for (const std::string& problem : findings.Problems()) notes.push_back("the file: " + problem);
    return {200, "application/json", Summary(findings.Values, notes), "", false};
  } catch (const std::exception& e) {
    return Text(500, e.what());
  }
}

ViewResponse ViewSite::Get(std::string_view target) {
  if (target.size() > MaxTargetLength)
    return Text(414, "the address is " + std::to_string(target.size()) + " characters long; a view takes at most " +
                         std::to_string(MaxTargetLength));
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);

  const MeshFormat* format = MeshFormatOf(path);
  const bool generated =
      path == "/" || path == "/view.json" || path == "/link.json" || path == "/settings.ini" || format != nullptr;
  if (!generated) {
    if (const WebAsset* asset = FindWebAsset(path))
      return {200, asset->ContentType, std::string(reinterpret_cast<const char*>(asset->Data), asset->Size), "", true};
    return Text(404, "nothing here: " + std::string(path) +
                         " (the viewer serves /, /view.json, /link.json, /settings.ini, " + MeshPaths() + ")");
  }

  if (query.size() > MaxQueryLength)
    return Text(414, "the query is " + std::to_string(query.size()) + " characters long; settings take at most " +
                         std::to_string(MaxQueryLength));
  // The page and the summary it asks for read the address as a person wrote
  // it; programs get a 400 for what they cannot mean.
  if (path == "/") {
    // The page's import map is its one inline script, allowed by the nonce.
    const WebAsset* page = FindWebAsset("/index.html");
    std::string html(reinterpret_cast<const char*>(page->Data), page->Size);
    const std::string tag = "<script type=\"importmap\"";
    if (const size_t at = html.find(tag); at != std::string::npos)
      html.insert(at + tag.size(), " nonce=\"" + Nonce + "\"");
    return {200, page->ContentType, std::move(html), "", false};
  }
  RingSettings settings = Start;
  std::vector<std::string> notes;
  std::string error;
  if (path == "/link.json") {
    for (const std::string& problem : ApplyQueryLeniently(query, settings)) notes.push_back("the address: " + problem);
  } else if (!ApplyQuery(query, settings, error)) {
    return Text(400, error);
  }

  try {
    if (path == "/view.json" || path == "/link.json") return {200, "application/json", Summary(settings, notes), "", false};
    if (path == "/settings.ini")
      return {200, "application/octet-stream", SettingsFileText(settings, QueryDecimalSeparator()), "settings.ini",
              false};
    const std::shared_ptr<const Outcome> outcome = Execute(settings);
    const Grid& grid = outcome->Points;
    const Mesh mesh = BuildMesh(grid, settings);
    // Settings whose ring has no triangles, or coordinates the format cannot
    // hold, have no file.
    const std::string problem = MeshFileProblem(*format, grid, mesh, settings);
    if (!problem.empty()) return Text(422, problem);
    return {200, std::string(format->MediaType), format->Write({grid, mesh, settings, format->Up}),
            "velorn." + std::string(format->Extension), false};
  } catch (const std::exception& e) {
    return Text(500, e.what());
  }
}
