#include "host/mesh/Preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "host/mesh/Vector.h"

#include "host/mesh/PreviewPngFile.h"

namespace {

constexpr int Supersampling = 3;
constexpr int BandSamples = 1 << 20;  // samples a thread draws at a time, about 12 MB
constexpr int MaxThreads = 8;
constexpr double Margin = 0.08;  // of the frame, on every side
const uint8_t Background[3] = {244, 245, 247};
const double Surface[3] = {70, 128, 186};

// x to the 40th power: five squarings and a product, a fraction of pow's
// time, for the highlight's falloff.
double Power40(double x) {
  const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8, x32 = x16 * x16;
  return x32 * x8;
}

// A face as the camera sees it, in sample coordinates.
struct ScreenFace {
  Dbl3D S[3];
  double Area;
  int X0, X1, Y0, Y1;  // the samples its bounding box covers
};

}  // namespace

std::string PreviewPng(const Mesh& mesh, int size) {
  size = std::clamp(size, 1, MaxPreviewSize);
  const int w = size * Supersampling;

  // Camera: three quarters round and above; x right, y up, z towards the eye.
  const Dbl3D eye = Unit({1, -1.25, 1.1});
  const Dbl3D right = Unit(Cross({0, 0, 1}, eye));
  const Dbl3D up = Cross(eye, right);
  const Dbl3D light = Unit((0.5 * right) + (0.8 * up) + eye);
  const Dbl3D half = Unit(light + eye);

  std::vector<Dbl3D> view(mesh.Vertices.size());
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (size_t v = 0; v < view.size(); ++v) {
    const Dbl3D& p = mesh.Vertices[v];
    view[v] = {Dot(p, right), Dot(p, up), Dot(p, eye)};
    if (!std::isfinite(view[v].X) || !std::isfinite(view[v].Y) || !std::isfinite(view[v].Z)) continue;
    minX = std::min(minX, view[v].X), maxX = std::max(maxX, view[v].X);
    minY = std::min(minY, view[v].Y), maxY = std::max(maxY, view[v].Y);
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  const double scale = extent > 0 && std::isfinite(extent) ? w * (1 - 2 * Margin) / extent : 0;
  const double centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;

  std::vector<ScreenFace> screen(mesh.Faces.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    ScreenFace& sf = screen[f];
    sf.Area = 0;
    if (!(scale > 0)) continue;
    Dbl3D* s = sf.S;
    for (int c = 0; c < 3; ++c) {
      const Dbl3D& p = view[mesh.Faces[f][c]];
      s[c] = {(p.X - centreX) * scale + w / 2.0, (centreY - p.Y) * scale + w / 2.0, p.Z};
    }
    sf.Area = (s[1].X - s[0].X) * (s[2].Y - s[0].Y) - (s[2].X - s[0].X) * (s[1].Y - s[0].Y);
    if (!(std::fabs(sf.Area) > 1e-12)) continue;
    sf.X0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].X, s[1].X, s[2].X}))));
    sf.X1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({s[0].X, s[1].X, s[2].X}))));
    sf.Y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].Y, s[1].Y, s[2].Y}))));
    sf.Y1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({s[0].Y, s[1].Y, s[2].Y}))));
  }

  // The samples are drawn a band of rows at a time and averaged into the
  // picture's pixels, so that memory stays that of the picture and a band
  // for each thread whatever the size. Each sample is computed as it would
  // be in one frame: the nearest face in drawing order, shaded once.
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
  const int bandRows = std::max(1, BandSamples / (w * Supersampling)) * Supersampling;
  const int bands = (w + bandRows - 1) / bandRows;
  auto barycentric = [&](const ScreenFace& sf, double px, double py, double b[3]) {
    const Dbl3D* s = sf.S;
    b[0] = ((s[1].X - px) * (s[2].Y - py) - (s[2].X - px) * (s[1].Y - py)) / sf.Area;
    b[1] = ((s[2].X - px) * (s[0].Y - py) - (s[0].X - px) * (s[2].Y - py)) / sf.Area;
    b[2] = 1 - b[0] - b[1];
    return b[0] >= 0 && b[1] >= 0 && b[2] >= 0;
  };
  auto drawBands = [&](int first, int step) {
    std::vector<double> depth(static_cast<size_t>(bandRows) * w);
    std::vector<int> nearest(depth.size());
    for (int band = first * bandRows; band < w; band += step * bandRows) {
      const int rows = std::min(bandRows, w - band);
      std::fill(nearest.begin(), nearest.end(), -1);  // -1: background, at no depth
      for (size_t f = 0; f < screen.size(); ++f) {
        const ScreenFace& sf = screen[f];
        if (!(std::fabs(sf.Area) > 1e-12) || sf.Y1 < band || sf.Y0 >= band + rows) continue;
        for (int y = std::max(sf.Y0, band); y <= std::min(sf.Y1, band + rows - 1); ++y) {
          const double py = y + 0.5;
          // Only the samples near the face's span of this row can be inside.
          double lo = std::numeric_limits<double>::infinity(), hi = -lo;
          for (int e = 0; e < 3; ++e) {
            const Dbl3D &a = sf.S[e], &b = sf.S[(e + 1) % 3];
            if ((py < a.Y && py < b.Y) || (py > a.Y && py > b.Y)) continue;
            const double x = a.Y == b.Y ? a.X : a.X + (py - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            lo = std::min({lo, x, a.Y == b.Y ? b.X : x}), hi = std::max({hi, x, a.Y == b.Y ? b.X : x});
          }
          const int x0 = lo <= hi ? std::max(sf.X0, static_cast<int>(std::floor(lo)) - 2) : sf.X0;
          const int x1 = lo <= hi ? std::min(sf.X1, static_cast<int>(std::ceil(hi)) + 1) : sf.X1;
          for (int x = x0; x <= x1; ++x) {
            double b[3];
            if (!barycentric(sf, x + 0.5, py, b)) continue;
            const double z = b[0] * sf.S[0].Z + b[1] * sf.S[1].Z + b[2] * sf.S[2].Z;
            const size_t at = static_cast<size_t>(y - band) * w + x;
            if (nearest[at] >= 0 && z <= depth[at]) continue;
            depth[at] = z;
            nearest[at] = static_cast<int>(f);
          }
        }
      }
      for (int y = band / Supersampling; y < (band + rows) / Supersampling; ++y) {
        for (int x = 0; x < size; ++x) {
          double sum[3] = {0, 0, 0};
          for (int sy = 0; sy < Supersampling; ++sy) {
            for (int sx = 0; sx < Supersampling; ++sx) {
              const int sampleX = x * Supersampling + sx, sampleY = y * Supersampling + sy;
              const int f = nearest[static_cast<size_t>(sampleY - band) * w + sampleX];
              if (f < 0) {
                for (int c = 0; c < 3; ++c) sum[c] += Background[c];
                continue;
              }
              double b[3];
              barycentric(screen[f], sampleX + 0.5, sampleY + 0.5, b);
              const std::array<int, 3>& normals = mesh.FaceNormals[f];
              Dbl3D n = Unit((b[0] * mesh.Normals[normals[0]]) + (b[1] * mesh.Normals[normals[1]]) +
                             (b[2] * mesh.Normals[normals[2]]));
              if (Dot(n, eye) < 0) n = -1 * n;  // the inside, where the surface folds, lit like the outside
              const double diffuse = std::max(0.0, Dot(n, light));
              const double specular = Power40(std::max(0.0, Dot(n, half)));
              const double s = 0.22 + 0.78 * diffuse + 0.35 * specular;
              for (int c = 0; c < 3; ++c) sum[c] += std::min(255.0, Surface[c] * s + 60 * std::max(0.0, s - 1));
            }
          }
          for (int c = 0; c < 3; ++c)
            pixels[(static_cast<size_t>(y) * size + x) * 3 + c] =
                static_cast<uint8_t>(std::lround(sum[c] / (Supersampling * Supersampling)));
        }
      }
    }
  };
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(MaxThreads, bands));
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) workers.emplace_back(drawBands, t, threads);
  drawBands(0, threads);
  for (std::thread& t : workers) t.join();
  return PngFile(pixels, size, size, threads);
}
