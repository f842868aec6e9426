// Sin, Cos and SinCos are correct under round-to-nearest with subnormals
// kept, the default floating-point state these tests run in: they need it.
// A host thread in another state is the export's to handle
// (tests/HostFloatingPointTest.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "surface/Trig.h"
#include "surface/TrigPaths.h"

namespace {

struct Case {
  double X, Sin, Cos;
};

// Correctly rounded values from MPFR. First, for each binade of the fast
// range, the double closest to a multiple of pi / 2 (found by
// tests/TrigHardCases.cpp); then arguments around the thresholds near 0,
// around the end of the fast range and far beyond it (one of them, 2^849
// times 1.42, within 2^-60.9 of a multiple of pi / 2); last, arguments whose
// fast-path result lies too near a rounding boundary for its error bound.
constexpr Case Cases[] = {
      {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},
      {0x1.2d97c7f3321d2p+2, -0x1p+0, -0x1.a79394c9e8a0ap-53},
      {0x1.2d97c7f3321d2p+3, 0x1.a79394c9e8a0ap-52, -0x1p+0},
      {0x1.dd85a7410f58dp+4, -0x1p+0, 0x1.6156546afa57p-51},
      {0x1.6c6cbc45dc8dep+5, 0x1p+0, -0x1.6d61b58c99c43p-61},
      {0x1.6c6cbc45dc8dep+6, -0x1.6d61b58c99c43p-60, -0x1p+0},
      {0x1.6c6cbc45dc8dep+7, 0x1.6d61b58c99c43p-59, 0x1p+0},
      {0x1.6c6cbc45dc8dep+8, 0x1.6d61b58c99c43p-58, 0x1p+0},
      {0x1.6c6cbc45dc8dep+9, 0x1.6d61b58c99c43p-57, 0x1p+0},
      {0x1.6c6cbc45dc8dep+10, 0x1.6d61b58c99c43p-56, 0x1p+0},
      {0x1.6c6cbc45dc8dep+11, 0x1.6d61b58c99c43p-55, 0x1p+0},
      {0x1.6c6cbc45dc8dep+12, 0x1.6d61b58c99c43p-54, 0x1p+0},
      {0x1.6c6cbc45dc8dep+13, 0x1.6d61b58c99c43p-53, 0x1p+0},
      {0x1.635e3d74befcap+14, -0x1p+0, -0x1.a15417e407485p-53},
      {0x1.67e57cdd4dc54p+15, -0x1p+0, 0x1.396f53352c401p-53},
      {0x1.65a1dd290660fp+16, 0x1p+0, 0x1.049c6e4971285p-52},
      {0x1.bf9b3c6059d24p+17, 0x1p+0, 0x1.6c8132f84c309p-52},
      {0x1.39c6fd67805a7p+18, -0x1p+0, -0x1.988efe18ff83fp-55},
      {0x1.39c6fd67805a7p+19, 0x1.988efe18ff83fp-54, -0x1p+0},
      {0x1.9eb7148f354d6p+20, 0x1p+0, -0x1.d0afa32c646cap-55},
      {0x1.9eb7148f354d6p+21, -0x1.d0afa32c646cap-54, -0x1p+0},
      {0x1.9eb7148f354d6p+22, 0x1.d0afa32c646cap-53, 0x1p+0},
      {0x1.b951f1572eba5p+23, -0x1p+0, -0x1.f54f5227a4e84p-60},
      {0x1.b951f1572eba5p+24, 0x1.f54f5227a4e84p-59, -0x1p+0},
      {0x1.b951f1572eba5p+25, -0x1.f54f5227a4e84p-58, 0x1p+0},
      {0x1.b951f1572eba5p+26, -0x1.f54f5227a4e84p-57, 0x1p+0},
      {0x1.b951f1572eba5p+27, -0x1.f54f5227a4e84p-56, 0x1p+0},
      {0x1.b951f1572eba5p+28, -0x1.f54f5227a4e84p-55, 0x1p+0},
      {0x1.b951f1572eba5p+29, -0x1.f54f5227a4e84p-54, 0x1p+0},
      {0x1.b951f1572eba5p+30, -0x1.f54f5227a4e84p-53, 0x1p+0},
      {0x1.b951f1572eba5p+31, -0x1.f54f5227a4e84p-52, 0x1p+0},
      {0x1.5c9508c58aafap+32, 0x1p+0, 0x1.7091a64747dabp-54},
      {0x1.5c9508c58aafap+33, 0x1.7091a64747dabp-53, -0x1p+0},
      {0x0.0000000000001p-1022, 0x0.0000000000001p-1022, 0x1p+0},
      {0x1p-1022, 0x1p-1022, 0x1p+0},
      {0x1.fffffffffffffp-28, 0x1.fffffffffffffp-28, 0x1p+0},
      {0x1p-27, 0x1p-27, 0x1p+0},
      {0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-1},
      {0x1p-26, 0x1p-26, 0x1.fffffffffffffp-1},
      {0x1.0000000000001p-26, 0x1.0000000000001p-26, 0x1.fffffffffffffp-1},
      {0x1.5798ee2308c3ap-27, 0x1.5798ee2308c3ap-27, 0x1p+0},
      {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
      {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
      {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
      {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},
      {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 0x1p+0},
      {0x1.2d97c7f3321d2p+2, -0x1p+0, -0x1.a79394c9e8a0ap-53},
      {0x1.8p+1, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
      {0x1.86ap+16, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da7p-1},
      {0x1.fffffffffffffp+33, 0x1.e0ef4bb243376p-1, -0x1.5f425f0aa709bp-2},
      {0x1.2a05f2p+33, -0x1.f334c7896a4e3p-2, 0x1.bf098901c931ap-1},
      {0x1.a13b86p+33, 0x1.f291b5161fff6p-1, -0x1.d202580420c4cp-3},
      {0x1.dcd650001f7cfp+32, -0x1.ffc5e7b1c6e2dp-1, 0x1.e7c112e370106p-6},
      {0x1.8efb75d9ba4bep+33, -0x1.60b679ab8cd1fp-23, 0x1.fffffffffff87p-1},
      {0x1p+34, 0x1.e0ef35be1984dp-1, -0x1.5f42d7467737cp-2},
      {0x1.0000000000001p+34, 0x1.e0ef09d5af949p-1, -0x1.5f43c7be071cbp-2},
      {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61},
      {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
      {0x1.c8ed47453500cp+14, 0x1.f63c360375818p-1, 0x1.8e124a36dedeap-3},
      {0x1.23554920d5f4ap+0, 0x1.d0cbce8d680d9p-1, 0x1.ad75467d11d9ep-2},
      {0x1.1c6f3f549d384p+9, -0x1.e8816852c8d09p-3, -0x1.f138af84794cbp-1},
      {0x1.57b14f1f29b8ap+14, -0x1.c95648b3001b5p-1, 0x1.cc6099dfc5b52p-2},
      {0x1.87f876fc85899p-18, 0x1.87f876fc7bf72p-18, 0x1.ffffffffda7d7p-1},
      {0x1.16e8af7479097p+25, 0x1.fad01ef78dc1dp-1, -0x1.22c8046039dd1p-3},
};
constexpr int UndecidedCases = 6;

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

TEST(Trig, CorrectlyRoundedOnTheHardCases) {
  for (const Case& c : Cases) {
    for (const double sign : {1.0, -1.0}) {
      const double x = sign * c.X;
      EXPECT_EQ(Bits(Sin(x)), Bits(sign * c.Sin)) << std::hexfloat << "Sin(" << x << ") = " << Sin(x);
      EXPECT_EQ(Bits(Cos(x)), Bits(c.Cos)) << std::hexfloat << "Cos(" << x << ") = " << Cos(x);
      double sine, cosine;
      SinCos(x, sine, cosine);
      EXPECT_EQ(Bits(sine), Bits(sign * c.Sin)) << std::hexfloat << "SinCos(" << x << ")";
      EXPECT_EQ(Bits(cosine), Bits(c.Cos)) << std::hexfloat << "SinCos(" << x << ")";
    }
  }
}

// The multi-word path alone, on every case it can be asked for; and the
// cases where the fast path leaves the result to it.
TEST(Trig, MultiWordPathCorrectlyRounded) {
  for (const Case& c : Cases) {
    if (std::fabs(c.X) < 0x1p-26) continue;
    EXPECT_EQ(Bits(trig::SlowSin(c.X)), Bits(c.Sin)) << std::hexfloat << c.X;
    EXPECT_EQ(Bits(trig::SlowCos(c.X)), Bits(c.Cos)) << std::hexfloat << c.X;
  }
  for (const Case* c = std::end(Cases) - UndecidedCases; c != std::end(Cases); ++c)
    EXPECT_FALSE(trig::QuickSin(c->X).Decided && trig::QuickCos(c->X).Decided) << std::hexfloat << c->X;
}

TEST(Trig, ZerosNaNsAndInfinities) {
  EXPECT_EQ(Bits(Sin(0.0)), Bits(0.0));
  EXPECT_EQ(Bits(Sin(-0.0)), Bits(-0.0));
  EXPECT_EQ(Cos(0.0), 1.0);
  EXPECT_EQ(Cos(-0.0), 1.0);
  for (const double x : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(std::isnan(Sin(x))) << x;
    EXPECT_TRUE(std::isnan(Cos(x))) << x;
  }
}

}  // namespace
