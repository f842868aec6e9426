#include "host/view/ViewSite.h"

#include <limits>
#include <utility>

#include "host/common/Failure.h"
#include "host/common/PeopleText.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/MeshFormats.h"
#include "host/setup/SettingsCheck.h"
#include "host/module/Execution.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "host/view/ViewQuery.h"
#include "host/view/ViewSummary.h"
#include "host/view/WebAssets.h"
#include "settings/DecimalSeparator.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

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

// What the site makes for a path of its own, apart from the page's files
// and the meshes (one path per format, from the format table).
enum class Route { Page, Summary, Link, SettingsFile, Open };

struct RouteRow {
  std::string_view Path;
  Route Answer;
  bool Posted;  // taken by POST; every other route by GET
};

constexpr RouteRow Routes[] = {
    {"/", Route::Page, false},
    {"/view.json", Route::Summary, false},
    {"/link.json", Route::Link, false},
    {SettingsFilePath, Route::SettingsFile, false},
    {"/open.json", Route::Open, true},
};

const RouteRow* FindRoute(std::string_view path, bool posted) {
  for (const RouteRow& row : Routes)
    if (row.Path == path && row.Posted == posted) return &row;
  return nullptr;
}

const MeshFormat* MeshFormatOf(std::string_view path) {
  if (path.substr(0, MeshPath.size()) != MeshPath) return nullptr;
  return FindMeshFormat(path.substr(MeshPath.size()));
}

// The paths of the routes taken by GET or by POST, then for GET each
// format's mesh: "/, /view.json ... /mesh.obj, /mesh.stl ... and /mesh.json".
std::string RoutePaths(bool posted) {
  std::vector<std::string> paths;
  for (const RouteRow& row : Routes)
    if (row.Posted == posted) paths.emplace_back(row.Path);
  if (!posted)
    for (const MeshFormat& format : MeshFormats()) paths.push_back(std::string(MeshPath) + std::string(format.Extension));
  std::string text;
  for (size_t k = 0; k < paths.size(); ++k)
    text += std::string(k == 0 ? "" : k + 1 == paths.size() ? " and " : ", ") + paths[k];
  return text;
}

}  // namespace

ViewResponse ErrorResponse(int status, const std::string& message) {
  return {status, "text/plain; charset=utf-8", Printable(message) + "\n", "", false};
}

ViewSite::ViewSite(const LoadedModule& module, const RingSettings& start, std::vector<std::string> startProblems,
                   TempFolder& folder)
    : Module(module), Start(start), StartProblems(std::move(startProblems)), Folder(folder) {}

std::shared_ptr<const ViewSite::Outcome> ViewSite::Execute(const RingSettings& settings) {
  const std::string key = QueryOf(settings);
  const std::string text = SettingsFileText(settings, QueryDecimalSeparator());
  std::lock_guard<std::mutex> lock(Executing);
  for (const auto& [query, outcome] : Recent)
    if (query == key) return outcome;
  const std::filesystem::path path = Folder.WriteFile("settings-" + std::to_string(++Executions) + ".ini", text);
  const std::string hostName = HostName(path);
  auto outcome = std::make_shared<Outcome>();
  MaybeFailure failure = ReadGrid(::Execute(Module, hostName, 0, {}), outcome->Points);
  // The file as written, without reading it again.
  if (!failure) outcome->Findings = FindingsOf(CheckSettingsText(text));
  Folder.Remove(path);
  if (failure) throw *failure;
  Recent.emplace_front(key, outcome);
  if (Recent.size() > RecentExecutions) Recent.pop_back();
  return outcome;
}

std::string ViewSite::Summary(const RingSettings& settings, const std::vector<std::string>& notes, bool fromStart) {
  const std::shared_ptr<const Outcome> outcome = Execute(settings);
  ViewFacts facts{Utf16ToUtf8(Module.Name()), "native module", settings, outcome->Points, notes, {},
                  QueryDecimalSeparator()};
  facts.Findings.insert(facts.Findings.end(), outcome->Findings.begin(), outcome->Findings.end());
  if (fromStart)
    for (const std::string& problem : StartProblems) facts.Last.push_back("the starting file: " + problem);
  return ViewSummary(facts);
}

uint64_t ViewSite::ModuleExecutions() {
  std::lock_guard<std::mutex> lock(Executing);
  return Executions;
}

bool ViewSite::Posted(std::string_view path) { return FindRoute(path, true) != nullptr; }

std::string ViewSite::PostedPaths() { return RoutePaths(true); }

ViewResponse ViewSite::Post(std::string_view target, std::string_view contentType, std::string_view body) {
  const std::string_view path = target.substr(0, target.find('?'));
  if (!Posted(path)) return ErrorResponse(405, "only " + PostedPaths() + " takes a POST");
  if (contentType.substr(0, contentType.find(';')) != SettingsFileMediaType)
    return ErrorResponse(415, std::string(path) + " takes the settings file's bytes as " +
                                  std::string(SettingsFileMediaType));
  if (body.size() > MaxOpenedFileBytes) return ErrorResponse(413, OpenedFileTooLong(body.size()));
  try {
    // The file's bytes as the module's parser and rules read them; bytes
    // that are no settings file change nothing.
    const SettingsFindings findings = CheckSettingsText(body);
    if (!findings.NotSettingsFile.empty()) return ErrorResponse(422, NotSettingsFileText(findings));
    std::vector<std::string> notes;
    for (const std::string& problem : findings.Problems()) notes.push_back("the file: " + problem);
    return {200, "application/json", Summary(findings.Values, notes, false), "", false};
  } catch (const std::exception& e) {
    return ErrorResponse(500, e.what());
  }
}

ViewResponse ViewSite::Get(std::string_view target, bool acceptsGzip) {
  if (target.size() > MaxTargetLength)
    return ErrorResponse(414, "the address is " + std::to_string(target.size()) + " characters long; a view takes at most " +
                         std::to_string(MaxTargetLength));
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? "" : target.substr(question + 1);

  const MeshFormat* format = MeshFormatOf(path);
  const RouteRow* route = FindRoute(path, false);
  if (route == nullptr && format == nullptr) {
    if (const WebAsset* asset = FindWebAsset(path)) {
      const WebAsset* gzip = acceptsGzip ? FindWebAsset(std::string(path) + ".gz") : nullptr;
      const WebAsset* sent = gzip != nullptr ? gzip : asset;
      return {200, asset->ContentType, std::string(reinterpret_cast<const char*>(sent->Data), sent->Size), "", true,
              gzip != nullptr ? "gzip" : ""};
    }
    return ErrorResponse(404, "nothing here: " + std::string(path) + " (the viewer serves " + RoutePaths(false) + ")");
  }

  if (query.size() > MaxQueryLength) return ErrorResponse(414, QueryTooLong(query.size()));
  // The page and the summary it asks for read the address as a person wrote
  // it; programs get a 400 for what they cannot mean.
  if (route != nullptr && route->Answer == Route::Page) {
    // The page learns that velorn view can run the module it loaded.
    const WebAsset* page = FindWebAsset("/index.html");
    std::string html(reinterpret_cast<const char*>(page->Data), page->Size);
    if (const size_t at = html.find("<head>"); at != std::string::npos)
      html.insert(at + 6, "\n<meta name=\"velorn-view\">");
    return {200, page->ContentType, std::move(html), "", false};
  }
  RingSettings settings = Start;
  std::vector<std::string> notes;
  // The page's mesh may ask for a crease angle beside the settings.
  double creaseAngle = DefaultCreaseAngle;
  std::string settingsQuery(query);
  if (format != nullptr)
    if (const MaybeFailure failure = TakeCreaseAngle(settingsQuery, creaseAngle)) return ErrorResponse(400, failure->Message);
  if (route != nullptr && route->Answer == Route::Link) {
    notes = AddressFindings(query, settings);
  } else if (const MaybeFailure failure = ApplyQuery(settingsQuery, settings)) {
    return ErrorResponse(400, failure->Message);
  }

  try {
    if (route != nullptr && (route->Answer == Route::Summary || route->Answer == Route::Link))
      return {200, "application/json", Summary(settings, notes, true), "", false};
    if (route != nullptr && route->Answer == Route::SettingsFile)
      return {200, std::string(SettingsFileMediaType), SettingsFileText(settings, QueryDecimalSeparator()),
              std::string(SettingsFileName), false};
    const std::shared_ptr<const Outcome> outcome = Execute(settings);
    const Grid& grid = outcome->Points;
    const Mesh mesh = BuildMesh(grid, settings, creaseAngle);
    // Settings whose ring has no triangles, or coordinates the format cannot
    // hold, have no file.
    const std::string problem = MeshFileProblem(*format, grid, mesh, settings);
    if (!problem.empty()) return ErrorResponse(422, problem);
    return {200, std::string(format->MediaType), format->Write({grid, mesh, settings, format->Up}),
            std::string(MeshFileStem) + std::string(format->Extension), false};
  } catch (const std::exception& e) {
    return ErrorResponse(500, e.what());
  }
}
