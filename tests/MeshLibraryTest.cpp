// VelornMesh, the C entry the Blender add-on loads, through its exports: the
// description it builds the add-on from, the settings files it writes, and
// the mesh of an execution of the built module, which must be the host's.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "blender/VelornMesh.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/module/Execution.h"
#include "host/module/ModuleLoader.h"
#include "host/setup/SettingsFile.h"
#include "host/setup/SettingsInput.h"
#include "settings/SettingKeys.h"
#include "settings/Utf16.h"
#include "tests/TempDir.h"
#include "VelornVersion.h"

namespace {

nlohmann::json Description() { return nlohmann::json::parse(VelornMeshDescription()); }

// A path as the host's functions take it: UTF-8 on Windows, bytes elsewhere.
std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

// The settings file's bytes for values, or the message.
std::pair<int64_t, std::string> SettingsFile(const std::string& values, uint16_t separator) {
  const char* text = nullptr;
  const int64_t size = VelornMeshSettingsFile(values.c_str(), separator, &text);
  std::string bytes = size >= 0 ? std::string(text, static_cast<size_t>(size)) : std::string(text);
  VelornMeshFreeText(text);
  return {size, bytes};
}

std::string BitsOf(const double* p) { return std::string(reinterpret_cast<const char*>(p), 3 * sizeof(double)); }

class MeshLibrary : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(Module.Load(ExecutableDirectory() + "Velorn.qdx", error)) << error;
  }
  // The grid the module makes from the settings file at path.
  Grid Run(const std::filesystem::path& path) {
    Grid grid;
    std::string error;
    EXPECT_TRUE(ReadGrid(Execute(Module, PathText(path), 0, {}), grid, error)) << error;
    return grid;
  }
  LoadedModule Module;
  TempDir Dir;
};

TEST_F(MeshLibrary, DescribesTheLayoutAndTheSettingsTable) {
  const nlohmann::json d = Description();
  EXPECT_EQ(d["version"], VELORN_VERSION);
  const nlohmann::json& layout = d["layout"];
  EXPECT_EQ(layout["BufferSize"], SHAPE_BUFFER_SIZE);
  EXPECT_EQ(layout["ResultFlagOffset"], SHAPE_RESULT_FLAG_OFFSET);
  EXPECT_EQ(layout["RowCountOffset"], SHAPE_ROW_COUNT_OFFSET);
  EXPECT_EQ(layout["ColumnCountOffset"], SHAPE_COLUMN_COUNT_OFFSET);
  EXPECT_EQ(layout["PointsOffset"], SHAPE_POINTS_OFFSET);
  EXPECT_EQ(layout["PointRowStride"], SHAPE_POINT_ROW_STRIDE);
  EXPECT_EQ(layout["PointSize"], sizeof(Dbl3D));
  EXPECT_EQ(layout["GridSize"], SHAPE_GRID_SIZE);
  ASSERT_EQ(d["settings"].size(), std::size(SettingKeys));
  nlohmann::json defaults = nlohmann::json::object();
  for (size_t k = 0; k < std::size(SettingKeys); ++k) {
    const nlohmann::json& s = d["settings"][k];
    EXPECT_EQ(s["key"], Utf16ToUtf8(SettingKeys[k].Key));
    defaults[s["key"].get<std::string>()] = s["default"];
  }
  // The defaults, written into a file, are those the module starts from.
  EXPECT_EQ(SettingsFile(defaults.dump(), u'.').second, SettingsFileText(RingSettings{}, u'.'));
  // Each grid value gives the grid it names, and no other value gives a new one.
  const auto& aspect = d["settings"][1];
  ASSERT_EQ(aspect["key"], "Aspect rate");
  std::vector<std::pair<int, int>> grids;
  for (const auto& choice : aspect["choices"]) {
    RingSettings s;
    s.AspectRate = choice["value"];
    const Grid grid = Run(Dir.Write("aspect.ini", SettingsFileText(s, u'.')));
    EXPECT_EQ(grid.RowCount, choice["rows"]) << choice;
    EXPECT_EQ(grid.ColumnCount, choice["columns"]) << choice;
    grids.push_back({grid.RowCount, grid.ColumnCount});
  }
  EXPECT_EQ(grids, (std::vector<std::pair<int, int>>{{33, 33}, {65, 17}, {129, 9}}));
  const auto& columns = d["settings"][5];
  ASSERT_EQ(columns["key"], "Columns");
  EXPECT_EQ(columns["choices"].dump(),
            R"([{"sides":0,"value":0},{"sides":3,"value":3},{"sides":4,"value":4},{"sides":5,"value":5},)"
            R"({"sides":6,"value":6},{"sides":7,"value":7},{"sides":8,"value":8}])");
  EXPECT_EQ(d["creaseAngle"]["default"], DefaultCreaseAngle);
}

TEST_F(MeshLibrary, WritesSettingsFilesAsTheHost) {
  RingSettings s;
  s.Type = 2, s.AspectRate = 1, s.Count = -3, s.R1 = 12.5, s.R2 = 0.1, s.Columns = 6, s.Twist = -2;
  s.Crystallized = false;
  const std::string values =
      R"({"Type": 2, "Aspect rate": 1, "Count": -3, "R1": 12.5, "R2": 0.1, "Columns": 6, "Twsit": -2, "Crystallized": false})";
  for (char16_t separator : {u'.', u',', u'\u066B'})
    EXPECT_EQ(SettingsFile(values, separator), std::make_pair(static_cast<int64_t>(SettingsFileText(s, separator).size()),
                                                              SettingsFileText(s, separator)));
  EXPECT_EQ(SettingsFile("{}", u'.').second, SettingsFileText(RingSettings{}, u'.'));
  RingSettings extremes;
  extremes.Type = std::numeric_limits<int32_t>::min(), extremes.Count = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(SettingsFile(R"({"Type": -2147483648, "Count": 2147483647})", u'.').second,
            SettingsFileText(extremes, u'.'));
  const struct {
    const char* Values;
    const char* Message;
  } refused[] = {
      {R"({"Twist": 1})", "\"Twist\" is not a setting"},
      {R"({"R1": "12"})", "R1 \"12\" is not a value the module reads"},
      {R"({"Type": 2147483648})", "Type 2147483648 is not a value the module reads"},
      {R"({"Count": -2147483649})", "Count -2147483649 is not a value the module reads"},
      {R"({"Twsit": 18446744073709551615})", "Twsit 18446744073709551615 is not a value the module reads"},
      {R"({"Columns": 1.5})", "Columns 1.5 is not a value the module reads"},
      {R"({"Crystallized": 1})", "Crystallized 1 is not a value the module reads"},
      {R"([1])", "the settings are not a JSON object"},
  };
  for (const auto& r : refused) EXPECT_EQ(SettingsFile(r.Values, u'.'), std::make_pair(int64_t{-1}, std::string(r.Message)));
  EXPECT_EQ(SettingsFile("{", u'.').first, -1);
}

TEST_F(MeshLibrary, BuildsTheHostsMesh) {
  const char* cases[] = {"{}", R"({"Aspect rate": 1, "Columns": 5, "Twsit": 2})",
                         R"({"Aspect rate": 2, "Columns": 3, "Crystallized": false, "Type": 1})",
                         R"({"Type": -1})"};
  for (const char* values : cases) {
    for (double crease : {0.0, 30.0, 180.0}) {
      const auto path = Dir.Write("ring.ini", SettingsFile(values, u'.').second);
      const Grid grid = Run(path);
      const Mesh mesh = BuildMesh(grid, SettingsInput(PathText(path)).Findings().Values, crease);
      VelornMeshResult* r = VelornMeshBuild(PathText(path).c_str(), &grid.Points[0].X, grid.RowCount,
                                            grid.ColumnCount, crease);
      ASSERT_EQ(r->Error, nullptr) << r->Error;
      ASSERT_EQ(r->VertexCount, static_cast<int32_t>(mesh.Vertices.size())) << values;
      ASSERT_EQ(r->FaceCount, static_cast<int32_t>(mesh.Faces.size())) << values;
      ASSERT_EQ(r->NormalCount, static_cast<int32_t>(mesh.Normals.size())) << values;
      for (size_t v = 0; v < mesh.Vertices.size(); ++v)
        EXPECT_EQ(BitsOf(r->Vertices + 3 * v), BitsOf(&mesh.Vertices[v].X));
      for (size_t n = 0; n < mesh.Normals.size(); ++n)
        EXPECT_EQ(BitsOf(r->Normals + 3 * n), BitsOf(&mesh.Normals[n].X));
      for (size_t f = 0; f < mesh.Faces.size(); ++f)
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(r->Faces[3 * f + c], mesh.Faces[f][c]);
          EXPECT_EQ(r->FaceNormals[3 * f + c], mesh.FaceNormals[f][c]);
          EXPECT_EQ(r->FaceUvs[6 * f + 2 * c], double(mesh.FaceGridCorners[f][c][0]) / (grid.RowCount - 1));
          EXPECT_EQ(r->FaceUvs[6 * f + 2 * c + 1], double(mesh.FaceGridCorners[f][c][1]) / (grid.ColumnCount - 1));
        }
      std::string findings;
      for (const std::string& w : MeshWarnings(grid, mesh, SettingsInput(PathText(path)).Findings().Values)) findings += w + "\n";
      EXPECT_EQ(r->Findings, findings) << values;
      VelornMeshFree(r);
    }
  }
}

TEST_F(MeshLibrary, RefusesAnImpossibleGrid) {
  const auto path = Dir.Write("ring.ini", "[Setup]\r\n");
  const std::vector<double> points(3 * 300 * 2, 0.0);
  for (auto [rows, columns] : {std::pair{1, 33}, {33, 258}, {0, 0}}) {
    VelornMeshResult* r = VelornMeshBuild(PathText(path).c_str(), points.data(), rows, columns, 30);
    ASSERT_NE(r->Error, nullptr);
    EXPECT_EQ(std::string(r->Error), "the module wrote an impossible grid size " + std::to_string(rows) + " by " +
                                         std::to_string(columns));
    EXPECT_EQ(r->VertexCount + r->FaceCount + r->NormalCount, 0);
    VelornMeshFree(r);
  }
}

}  // namespace
