// The ring's material: the gold the viewer draws it in, which the GLB carries
// as its PBR material (the viewer takes it from there) and the 3MF as its
// display colour.
#pragma once

#include <cstdint>

struct MeshMaterial {
  const char* Name;
  uint32_t Srgb;  // 0xRRGGBB
  double Metalness;
  double Roughness;
};

inline constexpr MeshMaterial RingMaterial{"Velorn gold", 0xd4a94f, 0.25, 0.45};
