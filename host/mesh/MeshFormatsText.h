// What the mesh writers share: numbers as text and as little-endian bytes,
// points turned to a format's up axis, and what a file says about itself.
#pragma once

#include <bit>
#include <charconv>
#include <cstring>
#include <string>

#include "host/mesh/MeshFormats.h"

// The name every file gives the ring.
inline constexpr const char* RingName = "Velorn ring";

// Shortest text that reads back to the same double.
inline void AppendDouble(std::string& out, double v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  out.append(text, result.ptr);
}

inline void AppendTriple(std::string& out, const Dbl3D& p) {
  AppendDouble(out, p.X), out += ' ', AppendDouble(out, p.Y), out += ' ', AppendDouble(out, p.Z);
}

template <typename T>
void AppendLittleEndian(std::string& out, T value) {
  static_assert(std::endian::native == std::endian::little);
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof bytes);
}

// A point or direction of the ring (axis Z) in a file whose up is up: for Y,
// a quarter turn about X (y becomes z, z becomes -y). Exact.
inline Dbl3D Oriented(const Dbl3D& p, UpAxis up) {
  if (up == UpAxis::Z) return p;
  return {p.X, p.Z, p.Y == 0 ? 0.0 : -p.Y};
}

// "millimetres, +Y up": how a file that can carry a comment states its frame.
inline std::string FrameText(UpAxis up) { return std::string("millimetres, ") + (up == UpAxis::Y ? "+Y" : "+Z") + " up"; }
