/*
 * Gives a host a C interface for the ring module: a JSON description of the settings and of the
 * shape buffer's layout, settings-file text built from JSON values, and mesh arrays built from a
 * shape buffer that an execution has filled. VelornMeshBuild checks the buffer, reads the grid and
 * the settings file, builds the mesh, and copies it into float and index arrays held by a Result.
 * The C struct's pointers point into that Result's own members. Text and results are handed out on
 * the heap and must come back through VelornMeshFreeText and VelornMeshFree.
 */
#include "blender/VelornMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/common/Failure.h"
#include "host/mesh/Grid.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/SelfIntersection.h"
#include "host/module/Execution.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "host/setup/SettingsInput.h"
#include "settings/DecimalSeparator.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"
#include "VelornVersion.h"
#include "uCSType/uCSType.h"

namespace {

// VisitField reaches the field the key names on default-constructed settings, so the default's
// JSON type (integer, number or boolean) is the field's own.
nlohmann::json DefaultOf(const SettingKey& key) {
  const RingSettings defaults;
  return VisitField(key, defaults, [](auto value) { return nlohmann::json(value); });
}

// The aspect rates that name a grid: the default and each that gives a
// grid of its own.
nlohmann::json GridChoices() {
  nlohmann::json grids = nlohmann::json::array();
  // Values run from 0 to one less than the number of entries in AspectRateGrids, each paired with
  // the rows and columns GridOfAspectRate gives it.
  for (int32_t value = 0; value < static_cast<int32_t>(std::size(AspectRateGrids)); ++value) {
    const GridSize grid = GridOfAspectRate(value);
    grids.push_back({{"value", value}, {"rows", grid.Rows}, {"columns", grid.Columns}});
  }
  return grids;
}

// The "Columns" values that name a section: the default circle, and each
// polygon.
nlohmann::json SectionChoices() {
  // The first entry is whatever the default Columns is, marked with 0 sides; after it, each count
  // from MinPolygonSides to MaxPolygonSides names itself.
  nlohmann::json sections = nlohmann::json::array({{{"value", RingSettings{}.Columns}, {"sides", 0}}});
  for (int32_t sides = MinPolygonSides; sides <= MaxPolygonSides; ++sides)
    sections.push_back({{"value", sides}, {"sides", sides}});
  return sections;
}

std::string Description() {
  nlohmann::json d;
  d["version"] = VELORN_VERSION;
  d["layout"] = {{"BufferSize", SHAPE_BUFFER_SIZE},
                 {"ResultFlagOffset", SHAPE_RESULT_FLAG_OFFSET},
                 {"RowCountOffset", SHAPE_ROW_COUNT_OFFSET},
                 {"ColumnCountOffset", SHAPE_COLUMN_COUNT_OFFSET},
                 {"PointsOffset", SHAPE_POINTS_OFFSET},
                 {"PointRowStride", SHAPE_POINT_ROW_STRIDE},
                 {"PointSize", sizeof(Dbl3D)},
                 {"GridSize", SHAPE_GRID_SIZE}};
  nlohmann::json settings = nlohmann::json::array();
  for (const SettingKey& key : SettingKeys) {
    nlohmann::json k = {{"key", Utf16ToUtf8(key.Key)}, {"kind", KindName(key)}, {"default", DefaultOf(key)}};
    // These bounds are the whole range of the field's type, not the slider's ends.
    if (key.Rule == SettingRule::Integer) {
      k["min"] = std::numeric_limits<int32_t>::min();
      k["max"] = std::numeric_limits<int32_t>::max();
    } else if (key.Rule == SettingRule::FloatingPoint) {
      k["min"] = -std::numeric_limits<double>::max();
      k["max"] = std::numeric_limits<double>::max();
    }
    if (key.Help != nullptr) k["help"] = key.Help;
    k["label"] = key.Label;
    k["sentence"] = key.Sentence;
    k["polygonOnly"] = key.PolygonOnly;
    // A slider is given only for numeric keys whose range is not empty; equal or reversed ends
    // give none.
    if (key.Values == SettingValues::Numbers && key.Slider.Max > key.Slider.Min)
      k["slider"] = {key.Slider.Min, key.Slider.Max};
    if (key.Values == SettingValues::Grid) k["choices"] = GridChoices();
    if (key.Values == SettingValues::Section) k["choices"] = SectionChoices();
    settings.push_back(k);
  }
  d["settings"] = settings;
  // The range's ends in whole degrees, as the description has always given them.
  d["creaseAngle"] = {{"default", DefaultCreaseAngle},
                      {"min", static_cast<int>(MinCreaseAngle)},
                      {"max", static_cast<int>(MaxCreaseAngle)}};
  return d.dump();
}

bool IsInt32(const nlohmann::json& value) {
  // An unsigned JSON number is never negative, so only its top is checked; for example, 2147483648
  // fails and -1 passes the signed branch. A JSON float such as 3.0 is not an integer here and
  // fails.
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()};
  return value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
         value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
}

// Sets a field from a JSON value of its kind; false, leaving it, for a
// value of another kind or beyond the field's range.
struct SetFromJson {
  const nlohmann::json& Value;
  bool operator()(int32_t& field) const {
    if (!IsInt32(Value)) return false;
    field = Value.get<int32_t>();
    return true;
  }
  bool operator()(double& field) const {
    // Integers pass as numbers and are stored as doubles; a value that is not finite is refused.
    if (!Value.is_number() || !std::isfinite(Value.get<double>())) return false;
    field = Value.get<double>();
    return true;
  }
  bool operator()(bool& field) const {
    if (!Value.is_boolean()) return false;
    field = Value.get<bool>();
    return true;
  }
};

char* CopyText(const std::string& text) {
  // The terminating NUL is copied too; the copy is freed only by VelornMeshFreeText, whose
  // delete[] matches this new[].
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size() + 1);
  return copy;
}

// The base struct's pointers are set to these members' data, so they stay valid only while this
// object lives; VelornMeshFree casts back to Result so that every member is destroyed.
struct Result : VelornMeshResult {
  std::string ErrorText, FindingsText, CrossingsText;
  std::vector<float> VertexData, NormalData, VertexNormalData, UvData;
  std::vector<int32_t> FaceData, EdgeData, CornerEdgeData;
};

// Each edge of the faces once, and each corner's edge to the next corner.
void FillEdges(Result& r, const Mesh& mesh) {
  std::unordered_map<uint64_t, int32_t> index;
  index.reserve(3 * mesh.Faces.size());
  for (const auto& face : mesh.Faces)
    for (int c = 0; c < 3; ++c) {
      const auto [a, b] = std::minmax(face[c], face[(c + 1) % 3]);
      // The smaller index goes in the high half, so both directions of an edge give one key; for
      // example, corners 7 then 4 and 4 then 7 both give 4 << 32 | 7.
      const uint64_t key = static_cast<uint64_t>(a) << 32 | static_cast<uint32_t>(b);
      // A new edge's index is the edge count before it is appended; every corner, new edge or not,
      // records the index, three per face in face order.
      const auto [it, added] = index.try_emplace(key, static_cast<int32_t>(r.EdgeData.size() / 2));
      if (added) r.EdgeData.insert(r.EdgeData.end(), {a, b});
      r.CornerEdgeData.push_back(it->second);
    }
}

// Each vertex's normal, when every vertex has one.
void FillVertexNormals(Result& r, const Mesh& mesh) {
  // Without one normal per vertex there is nothing to give, and VertexNormalData stays empty.
  if (mesh.Normals.size() != mesh.Vertices.size()) return;
  std::vector<int> normalOf(mesh.Vertices.size(), -1);
  for (size_t f = 0; f < mesh.Faces.size(); ++f)
    for (int c = 0; c < 3; ++c) {
      int& n = normalOf[mesh.Faces[f][c]];
      // A vertex whose corners use different normals sits on a crease, and then no vertex normals
      // are given at all.
      if (n != -1 && n != mesh.FaceNormals[f][c]) return;
      n = mesh.FaceNormals[f][c];
    }
  r.VertexNormalData.reserve(3 * mesh.Vertices.size());
  for (int n : normalOf) {
    // A vertex that no face uses has no normal, so the partial list is dropped: the output is
    // every vertex's normal or none.
    if (n == -1) return r.VertexNormalData.clear();
    const Dbl3D& v = mesh.Normals[n];
    r.VertexNormalData.insert(r.VertexNormalData.end(),
                              {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)});
  }
}

void Fill(Result& r, const std::string& settingsPath, const Grid& grid, double scale, double creaseAngle,
          bool findCrossings) {
  const SettingsInput settings(settingsPath);
  const RingSettings& used = settings.Findings().Values;
  const Grid scaled = ScaledGrid(grid, scale);
  // The mesh is built from the scaled grid with the values the settings file gave, after its
  // findings were applied.
  const Mesh mesh = BuildMesh(scaled, used, creaseAngle);
  // Blender keeps 32-bit floats: coordinates beyond them are refused, and
  // triangles that collapse in them are a finding, as for an OBJ file that a
  // program reads into floats.
  const std::string problem = MeshProblem(scaled, mesh, used, true, false, scale);
  // The throw comes before any array is filled; VelornMeshBuild turns it into the result's error
  // text.
  if (!problem.empty()) throw Failure{problem};
  for (const std::string& problem : settings.Findings().Problems()) r.FindingsText += problem + "\n";
  // The crossings apart: they take longer than everything else.
  for (const std::string& warning : MeshWarnings(scaled, mesh, used, scale, false)) r.FindingsText += warning + "\n";
  if (findCrossings) r.CrossingsText = SelfIntersectionCause(mesh, CrossingFaces(mesh));
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  r.VertexData.reserve(3 * mesh.Vertices.size());
  for (const Dbl3D& v : mesh.Vertices) {
    const double c[3] = {v.X, v.Y, v.Z};
    for (int k = 0; k < 3; ++k) {
      r.VertexData.push_back(static_cast<float>(c[k]));
      lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
  }
  // For an empty mesh, hi minus lo would be negative infinity, so the extent is 0 instead.
  for (int k = 0; k < 3; ++k) r.Extent[k] = mesh.Vertices.empty() ? 0 : hi[k] - lo[k];
  r.Flat = creaseAngle == 0;
  const size_t corners = 3 * mesh.Faces.size();
  // Corner c of face f sits at index 3f + c: three floats of normal and two of UV per corner.
  r.FaceData.reserve(corners), r.NormalData.reserve(3 * corners), r.UvData.reserve(2 * corners);
  for (size_t f = 0; f < mesh.Faces.size(); ++f)
    for (int c = 0; c < 3; ++c) {
      r.FaceData.push_back(mesh.Faces[f][c]);
      const Dbl3D& n = mesh.Normals[mesh.FaceNormals[f][c]];
      r.NormalData.insert(r.NormalData.end(),
                          {static_cast<float>(n.X), static_cast<float>(n.Y), static_cast<float>(n.Z)});
      const auto& [u, v] = mesh.TexCoords[mesh.FaceTexCoords[f][c]];
      r.UvData.insert(r.UvData.end(), {static_cast<float>(u), static_cast<float>(v)});
    }
  FillEdges(r, mesh);
  // Shared vertex normals matter only with smooth shading; a crease angle of 0 leaves them out.
  if (!r.Flat) FillVertexNormals(r, mesh);
  // The counts are the grid's as read from the buffer.
  r.RowCount = grid.RowCount;
  r.ColumnCount = grid.ColumnCount;
  r.VertexCount = static_cast<int32_t>(mesh.Vertices.size());
  r.FaceCount = static_cast<int32_t>(mesh.Faces.size());
  r.EdgeCount = static_cast<int32_t>(r.EdgeData.size() / 2);
}

}  // namespace

extern "C" {

const char* VelornMeshDescription(void) {
  // The description is built on the first call only, and the pointer stays valid for as long as
  // the module is loaded; the caller must not free it.
  static const std::string description = Description();
  return description.c_str();
}

uint16_t VelornMeshDecimalSeparator(void) { return QueryDecimalSeparator(); }

// Returns the text's length in bytes without the NUL and sets text to a copy of it; on any failure
// it returns -1 and sets text to the message. Either way, text is freed with VelornMeshFreeText.
int64_t VelornMeshSettingsFile(const char* valuesJson, uint16_t separator, const char** text) {
  try {
    // A null argument is parsed as an empty string, which the parser refuses with an exception
    // whose message is returned.
    const nlohmann::json values = nlohmann::json::parse(valuesJson != nullptr ? valuesJson : "");
    if (!values.is_object()) throw Failure{"the settings are not a JSON object"};
    // Keys that the JSON leaves out keep their defaults.
    RingSettings settings;
    for (const auto& [name, value] : values.items()) {
      const SettingKey* key = nullptr;
      for (const SettingKey& k : SettingKeys)
        if (Utf16ToUtf8(k.Key) == name) key = &k;
      if (key == nullptr) throw Failure{"\"" + name + "\" is not a setting"};
      if (!VisitField(*key, settings, SetFromJson{value}))
        throw Failure{name + " " + value.dump() + " is not a value the module reads"};
    }
    const std::string file = SettingsFileText(settings, separator);
    *text = CopyText(file);
    return static_cast<int64_t>(file.size());
  } catch (const Failure& failure) {
    *text = CopyText(failure.Message);
  } catch (const std::exception& e) {
    *text = CopyText(e.what());
  }
  return -1;
}

void VelornMeshFreeText(const char* text) { delete[] text; }

VelornMeshResult* VelornMeshBuild(const char* settingsPath, const void* shapeBuffer, double scale, double creaseAngle,
                                  int32_t findCrossings) {
  // The result is owned here until release, so that a failure still returns a result carrying the
  // error.
  auto r = std::make_unique<Result>();
  try {
    if (shapeBuffer == nullptr) throw Failure{"no ShapeBuffer"};
    // The negated comparison also refuses NaN, for which scale > 0 is false.
    if (!(scale > 0) || !std::isfinite(scale)) throw Failure{"the scale is not a positive number"};
    // The buffer is taken to be exactly SHAPE_BUFFER_SIZE bytes, so the caller's block must hold
    // at least that many.
    const std::span<const uint8_t> buffer(static_cast<const uint8_t*>(shapeBuffer), SHAPE_BUFFER_SIZE);
    if (ShapeGetResultFlag(buffer.data()) != 1) throw Failure{"the execution did not set the result flag"};
    Grid grid;
    if (MaybeFailure failure = ReadGrid(buffer, grid)) throw *failure;
    // A null path becomes an empty one, and the crease angle is held within its range before use.
    Fill(*r, settingsPath != nullptr ? settingsPath : "", grid, scale, std::clamp(creaseAngle, MinCreaseAngle, MaxCreaseAngle),
         findCrossings != 0);
  } catch (const Failure& failure) {
    r->ErrorText = failure.Message;
  } catch (const std::exception& e) {
    r->ErrorText = e.what();
  }
  // On failure the arrays and counts are emptied, so that a caller reading them next to Error
  // finds nothing half built.
  if (!r->ErrorText.empty()) {
    r->VertexData.clear(), r->NormalData.clear(), r->VertexNormalData.clear(), r->UvData.clear();
    r->FaceData.clear(), r->EdgeData.clear(), r->CornerEdgeData.clear();
    r->VertexCount = r->FaceCount = r->EdgeCount = 0;
  }
  r->Error = r->ErrorText.empty() ? nullptr : r->ErrorText.c_str();
  r->Vertices = r->VertexData.data();
  r->Faces = r->FaceData.data();
  r->CornerNormals = r->NormalData.data();
  // VertexNormals is null whenever FillVertexNormals gave none, whether the shading is flat or the
  // vertices have no single normal.
  r->VertexNormals = r->VertexNormalData.empty() ? nullptr : r->VertexNormalData.data();
  r->Edges = r->EdgeData.data();
  r->CornerEdges = r->CornerEdgeData.data();
  r->CornerUvs = r->UvData.data();
  r->Findings = r->FindingsText.c_str();
  r->Crossings = r->CrossingsText.c_str();
  return r.release();
}

// The pointer must have come from VelornMeshBuild; the cast lets the derived members be destroyed.
void VelornMeshFree(VelornMeshResult* result) { delete static_cast<Result*>(result); }

}  // extern "C"
