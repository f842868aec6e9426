// The mesh the host builds from a grid: welding, normals that keep the
// polygon's edges sharp, the checks that stop broken files, and the normals
// each file format carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <fstream>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/MeshFormats.h"
#include "host/mesh/SelfIntersection.h"
#include "host/mesh/Vector.h"
#include "tests/ReferenceRing.h"
#include "VelornVersion.h"

namespace {

RingSettings Settings(int type, int aspect, int count, int columns, int twist, bool crystallized) {
  RingSettings s;
  s.Type = type, s.AspectRate = aspect, s.Count = count, s.Columns = columns, s.Twist = twist,
  s.Crystallized = crystallized;
  return s;
}

Grid GridOf(const RingSettings& s) {
  const reference::Grid r = reference::Ring(s);
  Grid g;
  g.RowCount = r.N, g.ColumnCount = r.M, g.Points = r.Points;
  return g;
}

// The ring as a smooth surface: u runs along the ring in rows (any real
// number), phi round the section.
struct Surface {
  RingSettings S;
  int N;
  Dbl3D At(double u, double phi) const {
    const double a = S.R1 / 128, b = S.R2 / 128, c = 0.9921875 - (a + b);
    const double t = S.Type + 1.0, w = t * S.Count - 1;
    const double theta = t * 2 * M_PI / (N - 1) * u, psi = w * 2 * M_PI / (N - 1) * u;
    const double rho = c + a * std::sin(psi) + b * std::sin(phi), z = a * std::cos(psi) + b * std::cos(phi);
    return {rho * std::sin(theta), rho * std::cos(theta), z};
  }
  // Corner k of the polygon in row u, and the point sigma (0 to 1) along side k.
  Dbl3D Corner(double u, int k) const { return At(u, (double(k) / S.Columns + u * S.Twist / (N - 1)) * 2 * M_PI); }
  Dbl3D OnSide(double u, int k, double sigma) const {
    return (1 - sigma) * Corner(u, k) + sigma * Corner(u, k + 1);
  }
};

double Degrees(const Dbl3D& a, const Dbl3D& b) {
  return std::acos(std::clamp(Dot(Unit(a), Unit(b)), -1.0, 1.0)) * 180 / M_PI;
}

std::map<std::string, std::vector<std::pair<int, int>>> GridPlaces(const Grid& g) {
  std::map<std::string, std::vector<std::pair<int, int>>> places;
  for (int i = 0; i < g.RowCount - 1; ++i)
    for (int j = 0; j < g.ColumnCount - 1; ++j)
      places[std::string(reinterpret_cast<const char*>(&g.At(i, j)), sizeof(Dbl3D))].push_back({i, j});
  return places;
}

std::string BitsOf(const Dbl3D& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

// Every corner normal of every face on a flat side of the polygon lies
// within a degree of the side's own normal there (across the side and along
// the ring): the sides are flat, their corners sharp, the ring smooth.
TEST(MeshNormals, PolygonSidesAreFlatWithSharpCorners) {
  std::vector<RingSettings> cases;
  for (int sides = 3; sides <= 8; ++sides)
    for (int aspect = 0; aspect <= 2; ++aspect)
      for (bool crystallized : {true, false}) cases.push_back(Settings(0, aspect, 2, sides, 0, crystallized));
  cases.push_back(Settings(1, 2, 3, 4, 0, true));
  cases.push_back(Settings(2, 2, 2, 5, 0, false));
  cases.push_back(Settings(0, 2, 2, 6, 1, true));
  for (const RingSettings& s : cases) {
    SCOPED_TRACE(testing::Message() << "Type " << s.Type << " AspectRate " << s.AspectRate << " Columns " << s.Columns
                                    << " Twist " << s.Twist << " Crystallized " << s.Crystallized);
    const Grid grid = GridOf(s);
    const Mesh mesh = BuildMesh(grid, s);
    const Surface surface{s, grid.RowCount};
    const int l = grid.ColumnCount == 9 ? 3 : grid.ColumnCount == 17 ? 4 : 5;
    // Each grid column's side and place along it; a corner also ends the side before.
    std::vector<std::map<int, double>> alongSides(grid.ColumnCount - 1);
    for (int k = 0, j = 0; k < s.Columns; ++k) {
      const int n = reference::Sides(l, s.Columns, k);
      for (int m = 0; m < n; ++m, ++j) {
        alongSides[j][k] = s.Crystallized ? 0 : double(m) / n;
        if (s.Crystallized || m == 0) alongSides[j][(k + s.Columns - 1) % s.Columns] = 1;
      }
    }
    const auto places = GridPlaces(grid);
    double worst = 0;
    for (size_t f = 0; f < mesh.Faces.size(); ++f) {
      // The side the face lies on: the one all its corners share.
      std::vector<std::pair<int, std::map<int, double>>> corners;  // row, side -> sigma
      for (int v : mesh.Faces[f]) {
        const auto& at = places.at(BitsOf(mesh.Vertices[v]));
        std::map<int, double> sidesHere;
        for (auto [i, j] : at) sidesHere.insert(alongSides[j].begin(), alongSides[j].end());
        corners.push_back({at[0].first, sidesHere});
      }
      std::set<int> common;
      for (const auto& [k, sigma] : corners[0].second)
        if (corners[1].second.count(k) && corners[2].second.count(k)) common.insert(k);
      ASSERT_EQ(common.size(), 1u) << "face " << f;
      const int k = *common.begin();
      for (int c = 0; c < 3; ++c) {
        const int row = corners[c].first;
        const double sigma = corners[c].second.at(k), h = 1e-4;
        Dbl3D want = Cross(surface.Corner(row, k + 1) - surface.Corner(row, k),
                           surface.OnSide(row + h, k, sigma) - surface.OnSide(row - h, k, sigma));
        if (Dot(want, FaceNormal(mesh, mesh.Faces[f])) < 0) want = -1 * want;
        worst = std::max(worst, Degrees(mesh.Normals[mesh.FaceNormals[f][c]], want));
      }
    }
    EXPECT_LT(worst, 1.0);
  }
}

// A circular section is smooth all round, the coarse 9-column one too.
TEST(MeshNormals, CircleFollowsTheTube) {
  for (const RingSettings& s : {Settings(0, 0, 2, 0, 0, true), Settings(0, 1, 2, 0, 0, true),
                                Settings(0, 2, 2, 0, 0, true), Settings(1, 2, 3, 0, 0, true),
                                Settings(2, 2, 2, 0, 0, true)}) {
    SCOPED_TRACE(testing::Message() << "Type " << s.Type << " AspectRate " << s.AspectRate << " Count " << s.Count);
    const Grid grid = GridOf(s);
    const Mesh mesh = BuildMesh(grid, s);
    const Surface surface{s, grid.RowCount};
    const auto places = GridPlaces(grid);
    double worst = 0;
    for (size_t f = 0; f < mesh.Faces.size(); ++f)
      for (int c = 0; c < 3; ++c) {
        const auto [i, j] = places.at(BitsOf(mesh.Vertices[mesh.Faces[f][c]]))[0];
        const double phi = j * 2 * M_PI / (grid.ColumnCount - 1), h = 1e-4;
        Dbl3D want = Cross(surface.At(i + h, phi) - surface.At(i - h, phi),
                           surface.At(i, phi + h) - surface.At(i, phi - h));
        if (Dot(want, FaceNormal(mesh, mesh.Faces[f])) < 0) want = -1 * want;
        worst = std::max(worst, Degrees(mesh.Normals[mesh.FaceNormals[f][c]], want));
      }
    EXPECT_LT(worst, 3.0);
  }
}

// The crease angle's ends: 0 gives every face its own normal, 180 one normal
// per point; in between, a polygon's corners split from 45 degrees up.
TEST(MeshNormals, CreaseAngleChoosesTheSharpEdges) {
  struct Case {
    int Columns;
    double Crease;
    int NormalsPerCorner;  // in a crystallized polygon, at each corner point; 0: one per face corner
  };
  for (const Case& c : {Case{4, 0, 0}, Case{4, 180, 1}, Case{4, 30, 2}, Case{8, 40, 2}, Case{8, 50, 1},
                        Case{3, 110, 2}, Case{3, 130, 1}, Case{0, 0, 0}, Case{0, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "Columns " << c.Columns << " crease " << c.Crease);
    const RingSettings s = Settings(0, 0, 2, c.Columns, 0, true);
    const Mesh mesh = BuildMesh(GridOf(s), s, c.Crease);
    std::vector<std::set<int>> normals(mesh.Vertices.size());
    for (size_t f = 0; f < mesh.Faces.size(); ++f)
      for (int k = 0; k < 3; ++k) {
        normals[mesh.Faces[f][k]].insert(mesh.FaceNormals[f][k]);
        if (c.NormalsPerCorner == 0) {
          EXPECT_LT(Degrees(mesh.Normals[mesh.FaceNormals[f][k]], FaceNormal(mesh, mesh.Faces[f])), 1e-4);
        }
      }
    for (size_t v = 0; c.NormalsPerCorner > 0 && v < normals.size(); ++v)
      EXPECT_EQ(normals[v].size(), static_cast<size_t>(c.NormalsPerCorner)) << "vertex " << v;
    for (const Dbl3D& n : mesh.Normals) EXPECT_NEAR(Dot(n, n), 1, 1e-12);
  }
}

// What stops a file, and what only earns a warning, named in the settings'
// terms.
TEST(MeshChecks, ConditionsAreNamed) {
  struct Case {
    const char* Name;
    RingSettings S;
    const char* NoTriangles;   // "" when the mesh has triangles
    const char* Unholdable;    // as 32-bit floats
    const char* Collapse;      // triangles that collapse or turn over in 32-bit floats
    const char* NoVolume;
    bool Crossing;             // the tube passes through itself
  };
  RingSettings flatTube, noTube, pointRing, lineRing, flat, huge, subnormal, folded, thin, far, wide;
  flatTube.R2 = 0;
  noTube.R1 = 0, noTube.R2 = 0;
  pointRing.Type = -1, pointRing.R1 = 0;
  flat.Type = -1;
  huge.R2 = 1e300;
  subnormal.R2 = 1e-320;
  lineRing.Columns = 4, lineRing.R2 = 0;
  folded.Type = -1, folded.Columns = 3, folded.AspectRate = 2;
  thin.R2 = 1e-6;
  far.R1 = 1e38;
  wide.R1 = 1e6;
  const char* thinTube = "the tube is 0.15625 across (R2 10) in a ring";
  const Case cases[] = {
      {"defaults", RingSettings{}, "", "", "", "", false},
      {"R2 0", flatTube, "R2 is 0: the tube has no thickness", "", "", "", false},
      {"R1 and R2 0", noTube, "R2 is 0: the tube has no thickness", "", "", "", false},
      {"polygon, R2 0", lineRing, "R2 is 0: the tube has no thickness", "", "", "", false},
      {"R2 below any step", subnormal, "R2 is 9.99988867e-321: too small", "", "", "", false},
      {"Type -1, R1 0", pointRing, "Type is -1 and R1 is 0: every row is the same cross-section", "", "", "", false},
      {"Type -1", flat, "", "", "80 of 2048 triangles collapse or turn over", "Type is -1: the ring lies flat", true},
      {"Type -1, polygon", folded, "", "", "", "Type is -1: the ring lies flat", true},
      {"R2 1e300", huge, "", "beyond the largest 32-bit float", "", "", false},
      {"R2 1e-6", thin, "", "",
       "the tube is 1.5625e-08 across (R2 1e-06), too thin for 32-bit floats: 1546 of 2048 triangles collapse or "
       "turn over when rounded to 32-bit coordinates, whose steps are 5.96046448e-08 at 0.9921875",
       "the tube is 1.5625e-08 across (R2 1e-06) in a ring 1.69954468 wide", false},
      // The tube's side lies where 32-bit floats are fine: its triangles keep their side.
      {"R1 1e38", far, "", "", "", thinTube, true},
      {"R1 1e6", wide, "", "", "", thinTube, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Grid grid = GridOf(c.S);
    const Mesh mesh = BuildMesh(grid, c.S);
    auto expect = [](const std::string& got, const char* want) {
      if (*want == 0) {
        EXPECT_EQ(got, "");
      } else {
        EXPECT_NE(got.find(want), std::string::npos) << got;
        EXPECT_EQ(got.find('\n'), std::string::npos);
      }
    };
    expect(NoTrianglesCause(grid, mesh, c.S), c.NoTriangles);
    expect(UnholdableCoordinates(mesh, true), c.Unholdable);
    EXPECT_EQ(UnholdableCoordinates(mesh, false), "") << "doubles hold every finite point";
    expect(Float32CollapseCause(mesh, c.S), c.Collapse);
    expect(NoVolumeCause(mesh, c.S), c.NoVolume);
    EXPECT_EQ(SelfIntersectionCause(mesh, CrossingFaces(mesh)).empty(), !c.Crossing);
    EXPECT_EQ(MeshWarnings(grid, mesh, c.S).size(),
              (*c.NoTriangles != 0) + (*c.Unholdable != 0) + (*c.Collapse != 0) + (*c.NoVolume != 0) + c.Crossing);
    for (const MeshFormat& format : MeshFormats()) {
      if (!format.IsMesh) continue;
      const bool fits = *c.NoTriangles == 0 && *c.Unholdable == 0 && (*c.Collapse == 0 || !format.Float32Points);
      EXPECT_EQ(MeshFileProblem(format, grid, mesh, c.S).empty(), fits) << format.Extension;
      const bool warned = *c.NoTriangles == 0 && *c.Unholdable == 0 && *c.Collapse != 0 && format.Float32Readers;
      EXPECT_EQ(MeshFileWarning(format, grid, mesh, c.S).empty(), !warned) << format.Extension;
    }
    const MeshFormat& json = *FindMeshFormat("json");
    EXPECT_EQ(MeshFileProblem(json, grid, mesh, c.S), "") << "the grid file holds any grid";
    EXPECT_EQ(MeshFileWarning(json, grid, mesh, c.S), NoTrianglesCause(grid, mesh, c.S)) << "as the summary says";
  }
  // A point that is not a number stops even the double formats.
  Grid grid = GridOf(RingSettings{});
  grid.Points[40].Y = std::nan("");
  const Mesh mesh = BuildMesh(grid, RingSettings{});
  EXPECT_NE(MeshFileProblem(*FindMeshFormat("obj"), grid, mesh, RingSettings{}).find("not finite"), std::string::npos);
}

// Points that differ only in the sign of zero are one point: with R1 and R2
// 0 every row is one point, whatever the signs of its zeros.
// Each face corner names the grid point it came from, counted on past the
// seams: the point is the corner's vertex, and a face spans one grid step
// in each direction, so texture coordinates taken from them never wrap.
TEST(MeshFaces, CornersNameTheirGridPoints) {
  for (const RingSettings& s : {Settings(0, 0, 2, 0, 0, true), Settings(1, 1, 2, 5, 2, true),
                                Settings(2, 2, 3, 3, -1, false), Settings(0, 1, 2, 8, 0, true)}) {
    const Grid g = GridOf(s);
    const Mesh mesh = BuildMesh(g, s);
    ASSERT_EQ(mesh.FaceGridCorners.size(), mesh.Faces.size());
    for (size_t f = 0; f < mesh.Faces.size(); ++f) {
      int lowI = g.RowCount, highI = -1, lowJ = g.ColumnCount, highJ = -1;
      for (int c = 0; c < 3; ++c) {
        const auto [i, j] = mesh.FaceGridCorners[f][c];
        ASSERT_TRUE(i >= 0 && i < g.RowCount && j >= 0 && j < g.ColumnCount) << i << " " << j;
        EXPECT_EQ(BitsOf(g.At(i, j)), BitsOf(mesh.Vertices[mesh.Faces[f][c]])) << "face " << f << " corner " << c;
        lowI = std::min(lowI, i), highI = std::max(highI, i), lowJ = std::min(lowJ, j), highJ = std::max(highJ, j);
      }
      EXPECT_EQ(highI - lowI, 1) << "face " << f;
      EXPECT_EQ(highJ - lowJ, 1) << "face " << f;
    }
  }
}

TEST(MeshWelding, SignedZerosAreOnePoint) {
  RingSettings s;
  s.R1 = 0, s.R2 = 0;
  const Grid grid = GridOf(s);
  std::set<bool> signs;
  for (const Dbl3D& p : grid.Points) signs.insert(std::signbit(p.Z));
  ASSERT_EQ(signs.size(), 2u) << "the grid holds both zeros";
  EXPECT_EQ(BuildMesh(grid, s).Vertices.size(), static_cast<size_t>(grid.RowCount - 1));
}

// Each face corner as a file gives it back: position and normal.
struct Corner {
  Dbl3D Position, Normal;
};
using Corners = std::vector<std::array<Corner, 3>>;

Dbl3D AsFloats(const Dbl3D& p) { return {float(p.X), float(p.Y), float(p.Z)}; }
bool Same(const Dbl3D& a, const Dbl3D& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

Corners FromObj(const std::string& text) {
  std::vector<Dbl3D> v, vn;
  Corners corners;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Dbl3D p;
    int a[6];
    if (std::sscanf(line.c_str(), "v %lf %lf %lf", &p.X, &p.Y, &p.Z) == 3) v.push_back(p);
    if (std::sscanf(line.c_str(), "vn %lf %lf %lf", &p.X, &p.Y, &p.Z) == 3) vn.push_back(p);
    int t[3];
    if (std::sscanf(line.c_str(), "f %d/%d/%d %d/%d/%d %d/%d/%d", &a[0], &t[0], &a[1], &a[2], &t[1], &a[3], &a[4], &t[2],
                    &a[5]) == 9)
      corners.push_back({Corner{v.at(a[0] - 1), vn.at(a[1] - 1)}, Corner{v.at(a[2] - 1), vn.at(a[3] - 1)},
                         Corner{v.at(a[4] - 1), vn.at(a[5] - 1)}});
  }
  return corners;
}

Corners FromPly(const std::string& bytes) {
  size_t vertices = 0, faces = 0;
  std::sscanf(bytes.c_str() + bytes.find("element vertex"), "element vertex %zu", &vertices);
  std::sscanf(bytes.c_str() + bytes.find("element face"), "element face %zu", &faces);
  const char* p = bytes.data() + bytes.find("end_header\n") + 11;
  std::vector<Corner> vertex(vertices);
  for (Corner& c : vertex) {
    std::memcpy(&c.Position, p, 24);
    float n[3];
    std::memcpy(n, p + 24, 12);
    c.Normal = {n[0], n[1], n[2]};
    p += 36;
  }
  Corners corners(faces);
  for (auto& face : corners) {
    EXPECT_EQ(*p, 3);
    for (int k = 0; k < 3; ++k) {
      int32_t index;
      std::memcpy(&index, p + 1 + 4 * k, 4);
      face[k] = vertex.at(index);
    }
    EXPECT_EQ(p[13], 6);  // texture coordinates of the three corners, then the face's normal
    p += 14 + 6 * 4 + 3 * 4;
  }
  EXPECT_EQ(p, bytes.data() + bytes.size());
  return corners;
}

Corners FromGlb(const std::string& bytes, tinygltf::Model& model) {
  tinygltf::TinyGLTF loader;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadBinaryFromMemory(&model, &error, &warning, reinterpret_cast<const unsigned char*>(bytes.data()),
                                          static_cast<unsigned>(bytes.size())))
      << error;
  EXPECT_EQ(warning, "");
  const tinygltf::Primitive& primitive = model.meshes.at(0).primitives.at(0);
  auto data = [&](int accessor) {
    const tinygltf::Accessor& a = model.accessors.at(accessor);
    const tinygltf::BufferView& view = model.bufferViews.at(a.bufferView);
    return model.buffers.at(view.buffer).data.data() + view.byteOffset + a.byteOffset;
  };
  const tinygltf::Accessor& indices = model.accessors.at(primitive.indices);
  EXPECT_EQ(indices.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
  const auto* index = reinterpret_cast<const uint32_t*>(data(primitive.indices));
  const auto* position = reinterpret_cast<const float*>(data(primitive.attributes.at("POSITION")));
  const auto* normal = reinterpret_cast<const float*>(data(primitive.attributes.at("NORMAL")));
  Corners corners(indices.count / 3);
  for (size_t k = 0; k < indices.count; ++k) {
    const uint32_t v = index[k];
    corners[k / 3][k % 3] = {{position[3 * v], position[3 * v + 1], position[3 * v + 2]},
                             {normal[3 * v], normal[3 * v + 1], normal[3 * v + 2]}};
  }
  return corners;
}

// OBJ and glTF carry the mesh's own normals at every face corner (OBJ
// positions exactly, glTF as 32-bit floats); PLY one vertex per point, with
// the mesh's normal where the point has one; STL each face's normal; the
// grid file every point exactly.
TEST(MeshFiles, EveryFormatCarriesTheSameNormals) {
  for (const RingSettings& s : {Settings(0, 0, 2, 0, 0, true), Settings(0, 1, 2, 4, 0, true),
                                Settings(1, 2, 3, 7, 1, false), Settings(0, 0, 2, 3, 0, true)}) {
    SCOPED_TRACE(testing::Message() << "AspectRate " << s.AspectRate << " Columns " << s.Columns);
    const Grid grid = GridOf(s);
    const Mesh mesh = BuildMesh(grid, s);
    tinygltf::Model model;
    const MeshExport in{grid, mesh, s, UpAxis::Z};
    const std::vector<std::pair<const char*, Corners>> files = {
        {"obj", FromObj(ObjFile(in))}, {"ply", FromPly(PlyFile(in))}, {"glb", FromGlb(GlbFile(in), model)}};
    // How many normals each point has: PLY's vertex normal is the mesh's
    // where there is one.
    std::vector<std::set<int>> normalsOf(mesh.Vertices.size());
    for (size_t f = 0; f < mesh.Faces.size(); ++f)
      for (int c = 0; c < 3; ++c) normalsOf[mesh.Faces[f][c]].insert(mesh.FaceNormals[f][c]);
    for (const auto& [format, corners] : files) {
      SCOPED_TRACE(format);
      const bool floats = std::string(format) == "glb", ply = std::string(format) == "ply";
      ASSERT_EQ(corners.size(), mesh.Faces.size());
      int bad = 0;
      for (size_t f = 0; f < corners.size(); ++f)
        for (int c = 0; c < 3; ++c) {
          const Dbl3D& p = mesh.Vertices[mesh.Faces[f][c]];
          const Dbl3D& n = mesh.Normals[mesh.FaceNormals[f][c]];
          bad += !Same(corners[f][c].Position, floats ? AsFloats(p) : p);
          if (ply && normalsOf[mesh.Faces[f][c]].size() > 1) continue;
          bad += !Same(corners[f][c].Normal, std::string(format) == "obj" ? n : AsFloats(n));
        }
      EXPECT_EQ(bad, 0);
    }
    // The glTF's record of what made it, and its up axis.
    EXPECT_EQ(model.asset.generator, std::string("Velorn ") + VELORN_VERSION);
    const tinygltf::Value& settings = model.asset.extras.Get("settings");
    EXPECT_EQ(settings.Get("Columns").GetNumberAsInt(), s.Columns);
    EXPECT_EQ(settings.Get("Twsit").GetNumberAsInt(), s.Twist);
    EXPECT_EQ(settings.Get("R2").GetNumberAsDouble(), s.R2);
    EXPECT_EQ(model.asset.extras.Get("creaseAngle").GetNumberAsDouble(), DefaultCreaseAngle);
    EXPECT_EQ(model.nodes.at(0).rotation.size(), 4u);

    // STL: the normal of each triangle as stored, in 32-bit floats.
    const std::string stl = StlFile(in);
    ASSERT_EQ(stl.size(), 84 + 50 * mesh.Faces.size());
    Mesh stored;
    for (const Dbl3D& v : mesh.Vertices) stored.Vertices.push_back(AsFloats(v));
    for (size_t f = 0; f < mesh.Faces.size(); ++f) {
      float n[3];
      std::memcpy(n, stl.data() + 84 + 50 * f, 12);
      EXPECT_TRUE(Same(Dbl3D{n[0], n[1], n[2]}, AsFloats(FaceNormal(stored, mesh.Faces[f]))));
    }

    const nlohmann::json json = nlohmann::json::parse(JsonFile(in));
    EXPECT_EQ(json["format"], "velorn-grid");
    EXPECT_EQ(json["version"], 1);
    ASSERT_EQ(json["RowCount"], grid.RowCount);
    ASSERT_EQ(json["ColumnCount"], grid.ColumnCount);
    int bad = 0;
    for (int i = 0; i < grid.RowCount; ++i)
      for (int j = 0; j < grid.ColumnCount; ++j) {
        const auto& p = json["Points"][i][j];
        bad += !reference::SameBits(Dbl3D{p[0].get<double>(), p[1].get<double>(), p[2].get<double>()}, grid.At(i, j));
      }
    EXPECT_EQ(bad, 0);
  }
}

// The OBJ's smoothing groups match its normals: faces across an edge share a
// group exactly where they share the normals at both its ends; a polygon's
// sides are a group each, a circle one, and with a crease angle of 0 every
// face is flat (s off).
TEST(MeshFiles, ObjSmoothingGroupsFollowTheNormals) {
  struct Case {
    RingSettings S;
    double Crease;
    size_t Groups;
  };
  const Case cases[] = {{Settings(0, 0, 2, 0, 0, true), 30, 1}, {Settings(0, 1, 2, 5, 0, true), 30, 5},
                        {Settings(1, 2, 3, 4, 1, false), 30, 4}, {Settings(0, 0, 2, 6, 0, true), 0, 0},
                        {Settings(0, 0, 2, 3, 0, true), 180, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Columns " << c.S.Columns << " crease " << c.Crease);
    const Grid grid = GridOf(c.S);
    const Mesh mesh = BuildMesh(grid, c.S, c.Crease);
    std::istringstream in(ObjFile({grid, mesh, c.S, UpAxis::Z}));
    std::string line;
    int group = -1;
    std::vector<int> groups;
    std::vector<std::array<std::pair<int, int>, 3>> faces;  // (point, normal) per corner
    std::set<int> named;
    while (std::getline(in, line)) {
      if (line == "s off") group = 0;
      else if (std::sscanf(line.c_str(), "s %d", &group) == 1) named.insert(group);
      int a[9];
      if (std::sscanf(line.c_str(), "f %d/%d/%d %d/%d/%d %d/%d/%d", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6],
                      &a[7], &a[8]) == 9) {
        ASSERT_GE(group, 0) << "a face before any s";
        groups.push_back(group);
        faces.push_back({std::pair{a[0], a[2]}, std::pair{a[3], a[5]}, std::pair{a[6], a[8]}});
      }
    }
    EXPECT_EQ(named.size(), c.Groups);
    std::map<std::pair<int, int>, std::vector<std::pair<size_t, std::pair<int, int>>>> edges;
    for (size_t f = 0; f < faces.size(); ++f)
      for (int k = 0; k < 3; ++k) {
        auto a = faces[f][k], b = faces[f][(k + 1) % 3];
        if (a.first > b.first) std::swap(a, b);
        edges[{a.first, b.first}].push_back({f, {a.second, b.second}});
      }
    int bad = 0;
    for (const auto& [edge, users] : edges) {
      ASSERT_EQ(users.size(), 2u);
      const bool sameNormals = users[0].second == users[1].second;
      const int g = groups[users[0].first], h = groups[users[1].first];
      bad += sameNormals != (g != 0 && g == h);
    }
    EXPECT_EQ(bad, 0);
  }
}

// The README's table of formats says what the formats table does: each
// mesh format's up axis, and whether --up changes it.
TEST(MeshFiles, ReadmeTableFollowsTheFormatsTable) {
  std::ifstream in(VELORN_README);
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const MeshFormat& f : MeshFormats()) {
    if (!f.IsMesh) continue;
    const std::string row = "| `." + std::string(f.Extension) + "` | " + (f.Up == UpAxis::Y ? "Y" : "Z") +
                            (f.UpFixed ? " (always) |" : " |");
    EXPECT_NE(readme.find(row), std::string::npos) << row;
  }
}

}  // namespace
