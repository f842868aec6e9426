#include <gtest/gtest.h>

#include <cmath>

#include "surface/Trig.h"

namespace {

// Sines and cosines of arguments as large as the settings produce (32-bit
// turns, windings and twists times 2 pi), against values computed with the
// GNU C library. Every platform's result lies within one unit in the last
// place of them.
TEST(Trig, AccurateOverTheWholeRange) {
  const struct {
    double x, sin, cos;
  } cases[] = {
      {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
      {0x1.8p+1, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
      {-0x1.4p+1, -0x1.326af0dcfcab1p-1, -0x1.9a2f7ef858b7dp-1},
      {0x1.86ap+16, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da7p-1},
      {0x1.e240c9fbe76c9p+16, -0x1.ff50e60ab53f9p-1, 0x1.a74d27c41b22ap-5},
      {0x1.2a05f2p+33, -0x1.f334c7896a4e3p-2, 0x1.bf098901c931ap-1},
      {-0x1.2a05f2p+33, 0x1.f334c7896a4e3p-2, 0x1.bf098901c931ap-1},
      {0x1.a13b86p+33, 0x1.f291b5161fff6p-1, -0x1.d202580420c4cp-3},
      {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {0x1.56e1fc2f8f359p-997, 0x1.56e1fc2f8f359p-997, 0x1p+0},
      {0x1.858eb797159d8p+33, 0x1.8f8af570b8ef8p-3, 0x1.f629841370f8p-1},
      {-0x1.8efb75d9ba4bep+33, 0x1.60b679ab8cd1fp-23, 0x1.fffffffffff87p-1},
      {0x1.921fb542b0b1dp+28, -0x1.917a6ae8ef9d7p-4, 0x1.fd88da3fc05bfp-1},
      {0x1.921fb5411e921p+30, -0x1.6a09e9e6180dfp-1, 0x1.6a09e2e9cf63p-1},
      {-0x1.921fb3e46712ep+26, -0x1.6a09e636d425dp-1, 0x1.6a09e6991353cp-1},
      {0x1.dcd650001f7cfp+32, -0x1.ffc5e7b1c6e2dp-1, 0x1.e7c112e370106p-6},
      {0x1.270b018p+33, -0x1.45c67a7b1dee7p-1, -0x1.8afc94c4616c4p-1},
      {0x1.836e21p+33, 0x1.e15633c2af6b9p-1, 0x1.5d0cc50947be4p-2},
  };
  for (const auto& c : cases) {
    EXPECT_LE(std::fabs(Sin(c.x) - c.sin), std::fabs(std::nextafter(c.sin, 2.0) - c.sin)) << std::hexfloat << c.x;
    EXPECT_LE(std::fabs(Cos(c.x) - c.cos), std::fabs(std::nextafter(c.cos, 2.0) - c.cos)) << std::hexfloat << c.x;
  }
}

}  // namespace
