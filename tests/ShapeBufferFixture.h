// A host's ShapeBuffer filled with a byte pattern, so that every byte the
// module must not touch can be checked afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/ReferenceRing.h"
#include "uCSType/uCSType.h"

struct HostBuffer {
  explicit HostBuffer(uint8_t seed = 0x5A) : Bytes(SHAPE_BUFFER_SIZE + 64) {
    uint32_t x = 0x9E3779B9u ^ seed;
    for (auto& b : Bytes) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
    // The pattern makes mask bytes mostly non-zero; start with a clear mask.
    std::memset(Bytes.data() + SHAPE_KEEP_MASK_OFFSET, 0, 257 * 257);
    Original = Bytes;
  }
  void* Data() { return Bytes.data(); }
  void SetKeep(int i, int j, uint8_t v) {
    Bytes[SHAPE_KEEP_MASK_OFFSET + 257 * i + j] = v;
    Original[SHAPE_KEEP_MASK_OFFSET + 257 * i + j] = v;
  }
  Dbl3D At(int i, int j) const { return ShapeGetPoint(Bytes.data(), i, j); }
  Dbl3D OriginalAt(int i, int j) const { return ShapeGetPoint(Original.data(), i, j); }
  std::vector<uint8_t> Mask() const {
    return {Bytes.begin() + SHAPE_KEEP_MASK_OFFSET, Bytes.begin() + SHAPE_KEEP_MASK_OFFSET + 257 * 257};
  }
  std::vector<Dbl3D> OriginalPoints() const {
    std::vector<Dbl3D> p(257 * 257);
    for (int i = 0; i < 257; ++i)
      for (int j = 0; j < 257; ++j) p[i * 257 + j] = OriginalAt(i, j);
    return p;
  }
  // Count of bytes outside flag, grid size and the used grid that changed.
  size_t ChangedOutsideGrid(int n, int m) const {
    size_t changed = 0;
    for (size_t k = 0; k < Bytes.size(); ++k) {
      if (k == SHAPE_RESULT_FLAG_OFFSET || (k >= SHAPE_ROW_COUNT_OFFSET && k < 12)) continue;
      if (ShapeOffsetInGrid(k, n, m)) continue;
      changed += Bytes[k] != Original[k];
    }
    return changed;
  }
  // Number of points of the used grid that differ, bit for bit, from want.
  int Mismatches(const reference::Grid& want) const {
    int bad = 0;
    for (int i = 0; i < want.N; ++i)
      for (int j = 0; j < want.M; ++j) bad += !reference::SameBits(At(i, j), want.At(i, j));
    return bad;
  }

  std::vector<uint8_t> Bytes;
  std::vector<uint8_t> Original;
};
