#include "host/view/ViewSummary.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/MeshFormats.h"
#include "host/mesh/MeshMaterial.h"
#include "host/mesh/SelfIntersection.h"
#include "host/setup/SettingTexts.h"
#include "host/view/ViewQuery.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

namespace {

// The formats for the page's download links: name, path, the name a file
// is saved as, media type, and whether it is the mesh the page draws.
nlohmann::json FormatsJson() {
  nlohmann::json formats = nlohmann::json::array();
  for (const MeshFormat& f : MeshFormats())
    formats.push_back({{"extension", f.Extension},
                       {"name", f.Name},
                       {"path", std::string(MeshPath) + std::string(f.Extension)},
                       {"fileName", std::string(MeshFileStem) + std::string(f.Extension)},
                       {"mediaType", f.MediaType},
                       {"drawn", &f == &DrawnMeshFormat()}});
  return formats;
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

}  // namespace

nlohmann::json SettingsJson(const RingSettings& s) {
  nlohmann::json json = nlohmann::json::object();
  for (const SettingKey& key : SettingKeys) json[Utf16ToUtf8(key.Key)] = ValueJson(key, s);
  return json;
}

namespace {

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

}  // namespace

std::string OpenedFileTooLong(size_t size) {
  return "the file is " + std::to_string(size) + " bytes long; a settings file takes at most " +
         std::to_string(MaxOpenedFileBytes);
}

std::string NotSettingsFileText(const SettingsFindings& findings) {
  return "not a settings file: " + findings.NotSettingsFile;
}

std::vector<std::string> FindingsOf(const SettingsFindings& findings) {
  std::vector<std::string> lines;
  for (size_t k = 0; k < findings.Settings.size(); ++k) {
    const SettingFinding& f = findings.Settings[k];
    if (!f.Note.empty() && SettingKeys[k].Rule != SettingRule::Boolean) lines.push_back(f.Key + " " + f.Value + ": " + f.Note);
  }
  for (const std::string& problem : findings.Problems()) lines.push_back(problem);
  return lines;
}

std::string ViewSummary(const ViewFacts& facts) {
  const Grid& grid = facts.Points;
  const RingSettings& settings = facts.Settings;
  const Mesh mesh = BuildMesh(grid, settings);
  std::vector<std::string> findings = facts.Findings;
  for (const std::string& warning : MeshWarnings(grid, mesh, settings)) findings.push_back(warning);
  findings.insert(findings.end(), facts.Last.begin(), facts.Last.end());
  const nlohmann::json summary = {
      {"module", facts.Module},
      {"drawnBy", facts.DrawnBy},
      {"settings", SettingsJson(settings)},
      {"query", QueryOf(settings)},
      {"grid", {{"RowCount", grid.RowCount}, {"ColumnCount", grid.ColumnCount}}},
      {"points", mesh.Vertices.size()},
      {"triangles", mesh.Faces.size()},
      // The triangles (in the drawn mesh's order) that cross another.
      {"crossingTriangles", CrossingFaces(mesh)},
      {"findings", findings},
      // Why the page's mesh cannot be had (the 422's reason), or "".
      {"nothingToDraw", MeshFileProblem(DrawnMeshFormat(), grid, mesh, settings)},
      {"keys", KeysJson()},
      {"decimalSeparator", Utf16ToUtf8(std::u16string(1, facts.DecimalSeparator))},
      {"maxOpenedFileBytes", MaxOpenedFileBytes},
      // The crease angle the page's mesh may be asked for, in degrees.
      {"crease", {{"default", DefaultCreaseAngle}, {"max", MaxCreaseAngle}}},
      {"settingsFile", {{"path", SettingsFilePath}, {"fileName", SettingsFileName}, {"mediaType", SettingsFileMediaType}}},
      {"formats", FormatsJson()},
      // The ring's material, as the GLB carries it: its colour (sRGB, 0xRRGGBB), metalness, roughness.
      {"material", {{"color", RingMaterial.Srgb}, {"metalness", RingMaterial.Metalness}, {"roughness", RingMaterial.Roughness}}},
  };
  // Findings quote the file's own text, which need not be UTF-8.
  return summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
