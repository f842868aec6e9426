// VelornMesh, the C entry the Blender add-on loads, through its exports: the
// description it builds the add-on from, the settings files it writes, and
// the mesh of an execution of the built module, which must be the host's.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <tuple>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "blender/VelornMesh.h"
#include "host/mesh/Grid.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/module/Execution.h"
#include "host/module/ModuleLoader.h"
#include "host/setup/SettingsFile.h"
#include "host/setup/SettingsInput.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"
#include "tests/TempDir.h"
#include "VelornVersion.h"

namespace {

// Parses the description text the library returns into JSON; malformed text makes nlohmann throw,
// and that fails the calling test.
nlohmann::json Description() { return nlohmann::json::parse(VelornMeshDescription()); }

// A path as the host's functions take it: UTF-8 on Windows, bytes elsewhere.
std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  // std::u8string holds char8_t, which does not convert to char, so its UTF-8 bytes are copied one
  // by one into a std::string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

// The settings file's bytes for values, or the message.
std::pair<int64_t, std::string> SettingsFile(const std::string& values, uint16_t separator) {
  // A size of zero or more means text holds exactly that many file bytes. A negative size means
  // text is a NUL-terminated message. Either way the text is copied before VelornMeshFreeText
  // releases it, so the pair lets a test compare both the size and the bytes, for example {-1,
  // message}.
  const char* text = nullptr;
  const int64_t size = VelornMeshSettingsFile(values.c_str(), separator, &text);
  std::string bytes = size >= 0 ? std::string(text, static_cast<size_t>(size)) : std::string(text);
  VelornMeshFreeText(text);
  return {size, bytes};
}

// Before each test this loads Velorn.qdx from beside the test executable. Dir gives each test a
// scratch directory for the settings files it writes.
class MeshLibrary : public testing::Test {
 protected:
  void SetUp() override {
    const MaybeFailure failure = Module.Load(ExecutableDirectory() + "Velorn.qdx");
    // gtest evaluates the streamed message only when the assertion fails, so failure is
    // dereferenced only when it holds a failure. A fatal failure in SetUp stops the test body from
    // running.
    ASSERT_FALSE(failure) << failure->what();
  }
  // The grid the module makes from the settings file at path.
  Grid Run(const std::filesystem::path& path) {
    Grid grid;
    // Execute returns the module's buffer, and ReadGrid fills grid from it. A failure is only an
    // EXPECT, so the default grid comes back and the caller's own comparisons fail as well.
    const MaybeFailure failure = ReadGrid(Execute(Module, PathText(path), 0, {}), grid);
    EXPECT_FALSE(failure) << failure->Message;
    return grid;
  }
  LoadedModule Module;
  TempDir Dir;
};

TEST_F(MeshLibrary, DescribesTheLayoutAndTheSettingsTable) {
  const nlohmann::json d = Description();
  // The layout numbers must equal the host's constants, because the add-on reads the executed
  // buffer at these offsets.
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
  // There is one settings entry per SettingKeys entry, in the same order. ASSERT stops the test
  // before the loop indexes past the end of a shorter array.
  ASSERT_EQ(d["settings"].size(), std::size(SettingKeys));
  nlohmann::json defaults = nlohmann::json::object();
  for (size_t k = 0; k < std::size(SettingKeys); ++k) {
    const nlohmann::json& s = d["settings"][k];
    EXPECT_EQ(s["key"], Utf16ToUtf8(SettingKeys[k].Key));
    // What a user interface shows: a label in sentence case and one sentence
    // without its full stop.
    const std::string label = s["label"], sentence = s["sentence"];
    // The cast to unsigned char keeps std::isupper defined for bytes above 127.
    EXPECT_TRUE(!label.empty() && std::isupper(static_cast<unsigned char>(label[0]))) << label;
    EXPECT_TRUE(sentence.size() > 20 && std::isupper(static_cast<unsigned char>(sentence[0])) && sentence.back() != '.')
        << sentence;
    // Only the keys Twsit and Crystallized may be marked polygonOnly.
    EXPECT_EQ(s["polygonOnly"], s["key"] == "Twsit" || s["key"] == "Crystallized") << s["key"];
    defaults[s["key"].get<std::string>()] = s["default"];
  }
  // The defaults, written into a file, are those the module starts from.
  EXPECT_EQ(SettingsFile(defaults.dump(), u'.').second, SettingsFileText(RingSettings{}, u'.'));
  // Each grid value gives the grid it names, and no other value gives a new one.
  const auto& aspect = d["settings"][1];
  // Index 1 is taken to be the aspect choice, and this ASSERT pins that order.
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
  // The three choices give 32×32, 64×16 and 128×8 cells, so each grid has 1024 cells.
  EXPECT_EQ(grids, (std::vector<std::pair<int, int>>{{33, 33}, {65, 17}, {129, 9}}));
  const auto& columns = d["settings"][5];
  ASSERT_EQ(columns["key"], "Columns");
  // The whole dump is compared as text, and nlohmann sorts object keys, so "sides" is written
  // before "value" in each choice.
  EXPECT_EQ(columns["choices"].dump(),
            R"([{"sides":0,"value":0},{"sides":3,"value":3},{"sides":4,"value":4},{"sides":5,"value":5},)"
            R"({"sides":6,"value":6},{"sides":7,"value":7},{"sides":8,"value":8}])");
  EXPECT_EQ(d["creaseAngle"]["default"], DefaultCreaseAngle);
}

TEST_F(MeshLibrary, WritesSettingsFilesAsTheHost) {
  RingSettings s;
  s.Type = 2, s.AspectRate = 1, s.Count = -3, s.R1 = 12.5, s.R2 = 0.1, s.Columns = 6, s.Twist = -2;
  s.Crystallized = false;
  // The JSON uses the key Twsit as the description names it. The key Twist is refused below.
  const std::string values =
      R"({"Type": 2, "Aspect rate": 1, "Count": -3, "R1": 12.5, "R2": 0.1, "Columns": 6, "Twsit": -2, "Crystallized": false})";
  // Each separator, including U+066B, must give the host's size and bytes.
  for (char16_t separator : {u'.', u',', u'\u066B'})
    EXPECT_EQ(SettingsFile(values, separator), std::make_pair(static_cast<int64_t>(SettingsFileText(s, separator).size()),
                                                              SettingsFileText(s, separator)));
  // An empty object leaves every setting at its default.
  EXPECT_EQ(SettingsFile("{}", u'.').second, SettingsFileText(RingSettings{}, u'.'));
  RingSettings extremes;
  // Both int32 extremes are accepted and written unchanged.
  extremes.Type = std::numeric_limits<int32_t>::min(), extremes.Count = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(SettingsFile(R"({"Type": -2147483648, "Count": 2147483647})", u'.').second,
            SettingsFileText(extremes, u'.'));
  // Each refusal gives size -1 and exactly this message. The cases are an unknown key, a string
  // value, values one past either int32 bound, the uint64 maximum, a fraction, a number where a
  // boolean belongs, and a top-level array.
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
  // For JSON that does not parse, only the refusal is checked, not its wording.
  EXPECT_EQ(SettingsFile("{", u'.').first, -1);
}

// The library's arrays as the host's mesh of the scaled grid has them, in
// 32-bit floats.
void ExpectHostsMesh(const VelornMeshResult& r, const Grid& scaled, const Mesh& mesh, const std::string& what) {
  // ASSERT here returns only from this helper, and the caller goes on to its own checks.
  ASSERT_EQ(r.Error, nullptr) << r.Error;
  EXPECT_EQ(r.RowCount, scaled.RowCount);
  EXPECT_EQ(r.ColumnCount, scaled.ColumnCount);
  // These are fatal because the loops below index the library's arrays by the mesh's sizes.
  ASSERT_EQ(r.VertexCount, static_cast<int32_t>(mesh.Vertices.size())) << what;
  ASSERT_EQ(r.FaceCount, static_cast<int32_t>(mesh.Faces.size())) << what;
  // The bounds start at ±infinity so that the first vertex sets both.
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (size_t v = 0; v < mesh.Vertices.size(); ++v) {
    const double c[3] = {mesh.Vertices[v].X, mesh.Vertices[v].Y, mesh.Vertices[v].Z};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(r.Vertices[3 * v + k], static_cast<float>(c[k])) << what;
      lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
  }
  // Extent is hi minus lo per axis in doubles; for example, x running from -0.5 to 1.5 gives 2.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.Extent[k], hi[k] - lo[k]) << what;
  for (size_t f = 0; f < mesh.Faces.size(); ++f)
    for (int c = 0; c < 3; ++c) {
      // Face-corner arrays are indexed by 3f+c, with three floats per corner normal and two per
      // UV.
      const size_t corner = 3 * f + c;
      EXPECT_EQ(r.Faces[corner], mesh.Faces[f][c]);
      const Dbl3D& n = mesh.Normals[mesh.FaceNormals[f][c]];
      EXPECT_EQ(r.CornerNormals[3 * corner], static_cast<float>(n.X));
      EXPECT_EQ(r.CornerNormals[3 * corner + 1], static_cast<float>(n.Y));
      EXPECT_EQ(r.CornerNormals[3 * corner + 2], static_cast<float>(n.Z));
      // The corner's edge joins it to the next corner; a vertex's normal, where
      // the library gives one, is each of its corners'.
      const int32_t* edge = r.Edges + 2 * r.CornerEdges[corner];
      // minmax ignores the edge's direction, and (c+1)%3 takes corner 2 back to corner 0.
      EXPECT_EQ(std::minmax(edge[0], edge[1]), std::minmax(mesh.Faces[f][c], mesh.Faces[f][(c + 1) % 3]));
      // When vertex normals are given, every corner that uses a vertex must carry that vertex's
      // normal, so the corners that share a vertex must all agree.
      if (r.VertexNormals != nullptr) {
        for (int k = 0; k < 3; ++k)
          EXPECT_EQ(r.VertexNormals[3 * mesh.Faces[f][c] + k], r.CornerNormals[3 * corner + k]);
      }
      // The UV is the grid row over RowCount-1, computed in double and then rounded to float, so
      // the match is exact; for example, row 16 of 33 gives 0.5.
      EXPECT_EQ(r.CornerUvs[2 * corner], static_cast<float>(double(mesh.FaceGridCorners[f][c][0]) / (scaled.RowCount - 1)));
      EXPECT_EQ(r.CornerUvs[2 * corner + 1],
                static_cast<float>(double(mesh.FaceGridCorners[f][c][1]) / (scaled.ColumnCount - 1)));
    }
}

// Five settings, three scales and three crease angles give 45 runs.
TEST_F(MeshLibrary, BuildsTheHostsMeshFromTheExecutedBuffer) {
  const char* cases[] = {"{}", R"({"Aspect rate": 1, "Columns": 5, "Twsit": 2})",
                         R"({"Aspect rate": 2, "Columns": 3, "Crystallized": false, "Type": 1})",
                         R"({"Type": -1})", R"({"R1": 1e36})"};
  for (const char* values : cases)
    for (double scale : {1.0, 2.5, 100.0})
      for (double crease : {0.0, 30.0, 180.0}) {
        const std::string what = std::string(values) + " scale " + std::to_string(scale) + " crease " + std::to_string(crease);
        // The settings file comes from the library's writer, so the host and the library read the
        // same bytes.
        const auto path = Dir.Write("ring.ini", SettingsFile(values, u'.').second);
        const std::vector<uint8_t> buffer = Execute(Module, PathText(path), 0, {});
        Grid grid;
        const MaybeFailure failure = ReadGrid(buffer, grid);
        ASSERT_FALSE(failure) << failure->Message;
        // The host's mesh uses the values the host reads back from the file, not the JSON.
        const RingSettings used = SettingsInput(PathText(path)).Findings().Values;
        const Grid scaled = ScaledGrid(grid, scale);
        const Mesh mesh = BuildMesh(scaled, used, crease);
        // Both paths get the same path and buffer. The final 1 asks for crossings.
        VelornMeshResult* r = VelornMeshBuild(PathText(path).c_str(), buffer.data(), scale, crease, 1);
        ExpectHostsMesh(*r, scaled, mesh, what);
        EXPECT_EQ(r->Flat, crease == 0 ? 1 : 0);
        // Each edge once; on a closed surface each between two faces.
        const std::string settings = values;
        std::set<std::pair<int32_t, int32_t>> edges;
        // The set stores each edge once with its ends ordered, so its size equals EdgeCount only
        // if no edge is repeated.
        for (int32_t e = 0; e < r->EdgeCount; ++e) edges.insert(std::minmax(r->Edges[2 * e], r->Edges[2 * e + 1]));
        EXPECT_EQ(edges.size(), static_cast<size_t>(r->EdgeCount));
        if (settings == "{}" || settings.find("Columns") != std::string::npos) {
          // Each triangle has three edges and each edge borders two faces, so 2E = 3F; for
          // example, 2048 faces need 3072 edges.
          EXPECT_EQ(2 * r->EdgeCount, 3 * r->FaceCount) << what;
        }
        // One normal a vertex for the smooth circle, none with flat faces or
        // sharp polygon corners.
        const bool corners = settings.find("Columns") != std::string::npos && crease == 30.0;
        if (settings == "{}" && crease > 0) {
          EXPECT_NE(r->VertexNormals, nullptr) << what;
        }
        if (crease == 0.0 || corners) {
          EXPECT_EQ(r->VertexNormals, nullptr) << what;
        }
        // The findings velorn run warns of, the crossings apart.
        std::string findings;
        for (const std::string& w : MeshWarnings(scaled, mesh, used, scale)) findings += w + "\n";
        // Findings already ends each warning with a newline, while Crossings has none. The sum
        // matches the host's list only if the crossing warning comes last.
        EXPECT_EQ(std::string(r->Findings) + (*r->Crossings ? std::string(r->Crossings) + "\n" : ""), findings) << what;
        VelornMeshFree(r);
      }
}

TEST_F(MeshLibrary, FindsCrossingsOnlyWhenAsked) {
  // R2 60 is expected to make the tube pass through itself.
  const auto path = Dir.Write("ring.ini", SettingsFile(R"({"R2": 60})", u'.').second);
  const std::vector<uint8_t> buffer = Execute(Module, PathText(path), 0, {});
  VelornMeshResult* with = VelornMeshBuild(PathText(path).c_str(), buffer.data(), 1, 30, 1);
  VelornMeshResult* without = VelornMeshBuild(PathText(path).c_str(), buffer.data(), 1, 30, 0);
  ASSERT_EQ(with->Error, nullptr);
  ASSERT_EQ(without->Error, nullptr);
  EXPECT_EQ(std::string(with->Crossings).find("the tube passes through itself: "), 0u) << with->Crossings;
  EXPECT_EQ(std::string(without->Crossings), "");
  // The crossings flag changes only the Crossings text, not the findings or the mesh.
  EXPECT_EQ(std::string(with->Findings), without->Findings);
  EXPECT_EQ(with->VertexCount, without->VertexCount);
  VelornMeshFree(with);
  VelornMeshFree(without);
}

// What velorn run refuses to write as OBJ, the library refuses with the same
// line; a buffer the module did not fill is refused too.
TEST_F(MeshLibrary, RefusesWhatTheHostRefuses) {
  // R1 1e38 at scale 1000 lands beyond the float maximum of about 3.4e38, and 1e300 times 1e300
  // overflows a double to infinity.
  const struct {
    const char* Values;
    double Scale;
    const char* Message;
  } refused[] = {
      {R"({"R2": 0})", 1, "R2 is 0: the tube has no thickness, so the surface has no triangles"},
      {R"({"Type": -1, "R1": 0})", 1,
       "Type is -1 and R1 is 0: every row is the same cross-section, so the ring has no length and no triangles"},
      {R"({"R1": 1e38})", 1000, "beyond the largest 32-bit float"},
      {R"({"R1": 1e300})", 1e300, "not finite numbers"},
  };
  for (const auto& c : refused) {
    const auto path = Dir.Write("ring.ini", SettingsFile(c.Values, u'.').second);
    const std::vector<uint8_t> buffer = Execute(Module, PathText(path), 0, {});
    VelornMeshResult* r = VelornMeshBuild(PathText(path).c_str(), buffer.data(), c.Scale, 30, 1);
    ASSERT_NE(r->Error, nullptr) << c.Values;
    // The message is matched as a substring, must fit on one line, and comes with no vertices or
    // faces.
    EXPECT_NE(std::string(r->Error).find(c.Message), std::string::npos) << r->Error;
    EXPECT_EQ(std::string(r->Error).find('\n'), std::string::npos) << r->Error;
    EXPECT_EQ(r->VertexCount + r->FaceCount, 0);
    VelornMeshFree(r);
  }
  // A file holding only a section header still gives a buffer, which the loop below then
  // overwrites.
  const auto path = Dir.Write("ring.ini", "[Setup]\r\n");
  std::vector<uint8_t> buffer = Execute(Module, PathText(path), 0, {});
  // The messages show 33 columns, which the altered buffer keeps from the execution; only the flag
  // and the row count are changed.
  for (auto [flag, rows, message] : {std::tuple{0, 33, "the execution did not set the result flag"},
                                     {1, 1, "the module wrote an impossible grid size 1 by 33"},
                                     {1, 258, "the module wrote an impossible grid size 258 by 33"}}) {
    buffer[SHAPE_RESULT_FLAG_OFFSET] = static_cast<uint8_t>(flag);
    // The row count is copied as the raw bytes of an int, in native byte order.
    std::memcpy(&buffer[SHAPE_ROW_COUNT_OFFSET], &rows, sizeof rows);
    VelornMeshResult* r = VelornMeshBuild(PathText(path).c_str(), buffer.data(), 1, 30, 1);
    ASSERT_NE(r->Error, nullptr);
    EXPECT_EQ(std::string(r->Error), message);
    VelornMeshFree(r);
  }
  // Each of these scales must come back with an error, and each result is freed.
  for (double scale : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    VelornMeshResult* r = VelornMeshBuild(PathText(path).c_str(), buffer.data(), scale, 30, 1);
    ASSERT_NE(r->Error, nullptr);
    VelornMeshFree(r);
  }
}

}  // namespace
