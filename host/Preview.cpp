/*
 * Renders a mesh as a shaded, square PNG preview. Vertices are projected into a fixed camera frame
 * and scaled to fit inside the margin. Each face is rasterised at three times the requested size
 * into a depth buffer that keeps the nearest hit. Shading interpolates corner normals, which
 * smooth across shallow angles but keep creases. The supersampled shades are averaged into each
 * output pixel over the background or surface colour and encoded by stb_image_write into a string.
 */
#include "host/Preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/Vector.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int Supersampling = 3;
constexpr double Margin = 0.08;  // of the frame, on every side
constexpr double CreaseCos = 0.766;  // faces meeting at more than 40 degrees show an edge
const uint8_t Background[3] = {244, 245, 247};
const double Surface[3] = {70, 128, 186};

// Per face corner, the normal for shading: the mean of the faces around the
// vertex that meet this face at a shallow angle, so that sharp edges stay sharp.
std::vector<Dbl3D> CornerNormals(const Mesh& mesh, const std::vector<Dbl3D>& faceNormals,
                               const std::vector<Dbl3D>& faceAreas) {
  // For each vertex, around lists every face that uses it.
  std::vector<std::vector<int>> around(mesh.Vertices.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f)
    for (int v : mesh.Faces[f]) around[v].push_back(static_cast<int>(f));
  std::vector<Dbl3D> corners(mesh.Faces.size() * 3);
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    for (int c = 0; c < 3; ++c) {
      Dbl3D sum{0, 0, 0};
      for (int g : around[mesh.Faces[f][c]])
        if (Dot(faceNormals[f], faceNormals[g]) > CreaseCos) sum = sum + faceAreas[g];
      const Dbl3D n = Unit(sum);
      // When the sum is zero, as around a face without area, the corner falls back to the face
      // normal, which may itself be zero.
      corners[f * 3 + c] = Dot(n, n) > 0 ? n : faceNormals[f];
    }
  }
  return corners;
}

}  // namespace

std::string PreviewPng(const Mesh& mesh, int size) {
  const int w = size * Supersampling;
  std::vector<double> shade(static_cast<size_t>(w) * w, -1);  // -1: background
  std::vector<double> depth(static_cast<size_t>(w) * w, -std::numeric_limits<double>::infinity());

  // Camera: three quarters round and above; x right, y up, z towards the eye.
  const Dbl3D eye = Unit({1, -1.25, 1.1});
  // right lies horizontal, perpendicular to the world z axis and to eye; up completes the frame
  // and is unit length because right and eye are unit and perpendicular.
  const Dbl3D right = Unit(Cross({0, 0, 1}, eye));
  const Dbl3D up = Cross(eye, right);
  const Dbl3D light = Unit((0.5 * right) + (0.8 * up) + eye);

  std::vector<Dbl3D> view(mesh.Vertices.size());
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (size_t v = 0; v < view.size(); ++v) {
    const Dbl3D& p = mesh.Vertices[v];
    view[v] = {Dot(p, right), Dot(p, up), Dot(p, eye)};
    // Non-finite points stay out of the bounds, so one bad vertex cannot make the scale infinite
    // or NaN.
    if (!std::isfinite(view[v].X) || !std::isfinite(view[v].Y) || !std::isfinite(view[v].Z)) continue;
    minX = std::min(minX, view[v].X), maxX = std::max(maxX, view[v].X);
    minY = std::min(minY, view[v].Y), maxY = std::max(maxY, view[v].Y);
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  // The larger span fills the frame less 8% on each side: with size 200, w is 600 and the span
  // maps to 600 × 0.84 = 504 pixels. A zero or non-finite extent gives scale 0, which skips all
  // drawing and leaves only background.
  const double scale = extent > 0 && std::isfinite(extent) ? w * (1 - 2 * Margin) / extent : 0;
  const double centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;

  std::vector<Dbl3D> faceNormals(mesh.Faces.size()), faceAreas(mesh.Faces.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    const Dbl3D a = mesh.Vertices[mesh.Faces[f][0]];
    faceAreas[f] = Cross(mesh.Vertices[mesh.Faces[f][1]] - a, mesh.Vertices[mesh.Faces[f][2]] - a);
    faceNormals[f] = Unit(faceAreas[f]);
  }
  const std::vector<Dbl3D> corners = CornerNormals(mesh, faceNormals, faceAreas);

  for (size_t f = 0; scale > 0 && f < mesh.Faces.size(); ++f) {
    Dbl3D s[3];
    for (int c = 0; c < 3; ++c) {
      const Dbl3D& p = view[mesh.Faces[f][c]];
      // Screen y grows downward, hence centreY - p.Y; z stays in view space, where larger means
      // nearer the eye.
      s[c] = {(p.X - centreX) * scale + w / 2.0, (centreY - p.Y) * scale + w / 2.0, p.Z};
    }
    const double area = (s[1].X - s[0].X) * (s[2].Y - s[0].Y) - (s[2].X - s[0].X) * (s[1].Y - s[0].Y);
    // Written as a negated test so that a NaN area is skipped too.
    if (!(std::fabs(area) > 1e-12)) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].X, s[1].X, s[2].X}))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({s[0].X, s[1].X, s[2].X}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].Y, s[1].Y, s[2].Y}))));
    const int y1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({s[0].Y, s[1].Y, s[2].Y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // Barycentric weights of the pixel centre: each is a sub-triangle's signed area over the
        // whole. Dividing by the signed area makes them all non-negative inside for either
        // winding.
        const double b0 = ((s[1].X - px) * (s[2].Y - py) - (s[2].X - px) * (s[1].Y - py)) / area;
        const double b1 = ((s[2].X - px) * (s[0].Y - py) - (s[0].X - px) * (s[2].Y - py)) / area;
        const double b2 = 1 - b0 - b1;
        if (b0 < 0 || b1 < 0 || b2 < 0) continue;
        const double z = b0 * s[0].Z + b1 * s[1].Z + b2 * s[2].Z;
        const size_t at = static_cast<size_t>(y) * w + x;
        // Larger z is nearer the eye, so only a nearer surface replaces the pixel.
        if (z <= depth[at]) continue;
        depth[at] = z;
        Dbl3D n = Unit((b0 * corners[f * 3]) + (b1 * corners[f * 3 + 1]) + (b2 * corners[f * 3 + 2]));
        if (Dot(n, eye) < 0) n = -1 * n;  // the inside, where the surface folds, lit like the outside
        const double diffuse = std::max(0.0, Dot(n, light));
        const Dbl3D half = Unit(light + eye);
        const double specular = std::pow(std::max(0.0, Dot(n, half)), 40);
        // Ambient 0.22 plus the diffuse and specular terms; a value above 1 is pushed toward white
        // in the colour step.
        shade[at] = 0.22 + 0.78 * diffuse + 0.35 * specular;
      }
    }
  }

  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0};
      for (int sy = 0; sy < Supersampling; ++sy) {
        for (int sx = 0; sx < Supersampling; ++sx) {
          const double s = shade[static_cast<size_t>(y * Supersampling + sy) * w + (x * Supersampling + sx)];
          // A negative shade means background. Otherwise the surface colour is scaled by the
          // shade, with 60 added per unit above 1, and capped at 255.
          for (int c = 0; c < 3; ++c) sum[c] += s < 0 ? Background[c] : std::min(255.0, Surface[c] * s + 60 * std::max(0.0, s - 1));
        }
      }
      for (int c = 0; c < 3; ++c)
        pixels[(static_cast<size_t>(y) * size + x) * 3 + c] =
            static_cast<uint8_t>(std::lround(sum[c] / (Supersampling * Supersampling)));
    }
  }
  std::string png;
  // The callback appends each chunk the encoder emits to png, passed in as context; a row stride
  // of size × 3 bytes means tightly packed RGB.
  stbi_write_png_to_func(
      [](void* context, void* data, int n) { static_cast<std::string*>(context)->append(static_cast<char*>(data), n); },
      &png, size, size, 3, pixels.data(), size * 3);
  return png;
}
