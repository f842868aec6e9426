// The mesh the host builds from a grid: welding, normals that keep the
// polygon's edges sharp, the checks that stop broken files, and the normals
// each file format carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/Mesh.h"
#include "host/MeshChecks.h"
#include "host/MeshFormats.h"
#include "host/Vector.h"
#include "tests/ReferenceRing.h"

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

}  // namespace
