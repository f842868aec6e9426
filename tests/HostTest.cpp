// The test host driven as a user drives it: one process per command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "tests/ReferenceRing.h"
#include "tests/HostFixture.h"

namespace {

// The display name must come out quoted, followed by a comma, the number shown and one newline,
// with exit code 0 and nothing else on stdout.
TEST_F(Host, NamePrintsTheDisplayName) {
  const Result r = Velorn({"name"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "\"Velorn\",9\n");
}

// Comma operators set all eight fields in one statement, in the order of the parameters; fields
// left out here keep RingSettings' own defaults.
RingSettings Settings(int type, int aspect, int count, double r1, double r2, int columns, int twist, bool crystallized) {
  RingSettings s;
  s.Type = type, s.AspectRate = aspect, s.Count = count, s.R1 = r1, s.R2 = r2, s.Columns = columns, s.Twist = twist,
  s.Crystallized = crystallized;
  return s;
}

// Builds the argument list for one settings command. Doubles are printed with %.17g, enough digits
// for the module to read back the same double; 1.0 / 3, for example, becomes 0.33333333333333331
// rather than 0.333333.
std::vector<std::string> SettingsArgs(const RingSettings& s, const std::string& out) {
  auto d = [](double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return std::string(t);
  };
  return {"settings", "--type", std::to_string(s.Type), "--aspect-rate", std::to_string(s.AspectRate), "--count",
          std::to_string(s.Count), "--r1", d(s.R1), "--r2", d(s.R2), "--columns", std::to_string(s.Columns),
          "--twist", std::to_string(s.Twist), "--crystallized", s.Crystallized ? "1" : "0", "-o", out};
}

// settings, then dump: the module reads back exactly what the host wrote,
// in a full-stop and in a comma locale.
TEST_F(Host, SettingsRoundTripThroughTheModule) {
  // The cases cover a negative Type, the int extremes 2147483647 and -2147483648, a subnormal R1
  // (1e-310), a negative R2, a huge exponent and fractions with no short decimal form.
  const RingSettings cases[] = {
      Settings(0, 0, 2, 20, 10, 0, 0, true),
      Settings(-3, 1, 7, 0.1, 1.0 / 3, 5, -2, false),
      Settings(2147483647, 2, -2147483647 - 1, 1e-310, -12.375, 8, 2147483647, true),
      Settings(1, 0, 3, 123.456789012345, 6.02214076e23, 3, 1, false),
  };
  // A 257 * 257 byte mask of zeros; a shorter mask file is refused, as the short.bin case in
  // BadInput shows.
  std::ofstream(File("zero.mask"), std::ios::binary) << std::string(257 * 257, '\0');
  // Each string becomes the child processes' environment, so the host and the module parse and
  // print numbers under that locale while this test process does not change its own.
  for (const char* env : {"LC_ALL=C", "LC_ALL=de_DE.UTF-8", "LC_ALL=ps_AF.UTF-8"}) {
    for (const RingSettings& s : cases) {
      const std::string ini = File("s.ini"), bin = File("b.bin");
      Result r = Velorn(SettingsArgs(s, ini), env);
      ASSERT_EQ(r.Code, 0) << r.Err;
      // Fill 171 gives a known byte wherever the dump does not write, checked below at byte 1.
      r = Velorn({"dump", ini, "--fill", "171", "--keep-mask", File("zero.mask"), "-o", bin}, env);
      ASSERT_EQ(r.Code, 0) << r.Err;
      const std::string buffer = Slurp(bin);
      // The dump must be exactly one shape buffer long, so that ShapeGetPoint offsets into it stay
      // in range.
      ASSERT_EQ(buffer.size(), static_cast<size_t>(SHAPE_BUFFER_SIZE));
      // The reference ring is computed in this process from the same settings. Mismatches are
      // counted over the whole grid rather than asserted one by one, so a failure reports how many
      // points differ.
      const reference::Grid want = reference::Ring(s);
      int bad = 0;
      for (int i = 0; i < want.N; ++i)
        for (int j = 0; j < want.M; ++j) bad += !reference::SameBits(ShapeGetPoint(buffer.data(), i, j), want.At(i, j));
      EXPECT_EQ(bad, 0) << env << " R1 " << s.R1;
      // Byte 1 must still hold the fill. The last byte must hold the mask's zero rather than 171,
      // so the copied mask reaches the end of the buffer.
      EXPECT_EQ(static_cast<uint8_t>(buffer[1]), 171);
      EXPECT_EQ(static_cast<uint8_t>(buffer[SHAPE_BUFFER_SIZE - 1]), 0) << "the mask file is all zero";
    }
  }
  // The keys are spelled as the module reads them.
  Velorn(SettingsArgs(cases[0], File("k.ini")));
  const std::string text = Slurp(File("k.ini"));
  // Each key except the section header is searched with a leading newline, so it must start a
  // line; "R1=20" alone would also match inside a longer key. The values are those of cases[0].
  for (const char* key : {"[Setup]", "\nType=0", "\nAspect rate=0", "\nCount=2", "\nR1=20", "\nR2=10", "\nColumns=0",
                          "\nTwsit=0", "\nCrystallized=1"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
}

TEST_F(Host, DumpAppliesTheKeepMask) {
  std::string mask(257 * 257, '\0');
  // In a row-major mask 257 wide, index 257 * 2 + 3 = 517 is row 2, column 3, the one point
  // marked.
  mask[257 * 2 + 3] = 1;
  std::ofstream(File("mask.bin"), std::ios::binary) << mask;
  std::ofstream(File("p.ini")) << "[Setup]\nColumns=4\n";
  // Only Columns is set, so every other key takes the module's default.
  const Result r = Velorn({"dump", File("p.ini"), "--fill", "0x5A", "--keep-mask", File("mask.bin"), "-o", File("b.bin")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string buffer = Slurp(File("b.bin"));
  // The marked point must still carry all 24 fill bytes (0x5A), so the module left that point
  // unwritten.
  const Dbl3D kept = ShapeGetPoint(buffer.data(), 2, 3);
  uint8_t raw[24];
  std::memcpy(raw, &kept, 24);
  for (uint8_t b : raw) EXPECT_EQ(b, 0x5A);
  // The mask file must appear byte for byte at the keep-mask offset.
  EXPECT_EQ(buffer.compare(SHAPE_KEEP_MASK_OFFSET, mask.size(), mask), 0);

  // Without a mask file every byte starts as the fill, the mask's too: a
  // polygon then keeps all its points.
  ASSERT_EQ(Velorn({"dump", File("p.ini"), "--fill", "7", "-o", File("c.bin")}).Code, 0);
  const std::string filled = Slurp(File("c.bin"));
  // npos means every byte from the mask offset to the end equals 7.
  EXPECT_EQ(filled.find_first_not_of('\7', SHAPE_KEEP_MASK_OFFSET), std::string::npos);
  const Dbl3D all = ShapeGetPoint(filled.data(), 5, 5);
  std::memcpy(raw, &all, 24);
  for (uint8_t b : raw) EXPECT_EQ(b, 7);
}

// Reads a binary STL: triangles as float triples.
std::vector<std::array<std::array<float, 3>, 3>> ReadStl(const std::string& bytes) {
  std::vector<std::array<std::array<float, 3>, 3>> faces;
  // Anything shorter than a header plus a count yields no faces, and so does a size that disagrees
  // with the count. An ASCII STL or a truncated file therefore fails the caller's non-empty check.
  if (bytes.size() < 84) return faces;
  uint32_t n;
  // The count is copied in host byte order.
  std::memcpy(&n, bytes.data() + 80, 4);
  // The 50ull keeps 50 * n from wrapping in 32 bits when the count is corrupt.
  if (bytes.size() != 84 + 50ull * n) return faces;
  faces.resize(n);
  for (uint32_t f = 0; f < n; ++f) std::memcpy(faces[f].data(), bytes.data() + 84 + 50ull * f + 12, 36);
  return faces;
}

// Each edge is used exactly twice, once in each direction, no face is
// degenerate and the signed volume is positive.
void ExpectClosedOutwardSurface(const std::vector<std::array<std::array<float, 3>, 3>>& faces) {
  // Edges are keyed by their corners' float coordinates, not by indices, in the direction the face
  // winds them.
  std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> edges;
  double volume = 0;
  for (const auto& f : faces) {
    // Corners are compared exactly, so only coincident corners make a face fail here; three
    // distinct collinear corners pass.
    EXPECT_TRUE(f[0] != f[1] && f[1] != f[2] && f[0] != f[2]);
    for (int k = 0; k < 3; ++k) ++edges[{f[k], f[(k + 1) % 3]}];
    const double a[3] = {f[0][0], f[0][1], f[0][2]}, b[3] = {f[1][0], f[1][1], f[1][2]}, c[3] = {f[2][0], f[2][1], f[2][2]};
    // This is a · (b × c) / 6, the signed volume of the tetrahedron from the origin to the face.
    // For a = (1,0,0), b = (0,1,0), c = (0,0,1) it adds 1/6. Summed over a closed surface the
    // origin cancels, and the total is positive when faces wind counter-clockwise seen from
    // outside.
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  int bad = 0;
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    // An edge is good only when it appears once and its reverse appears once. Two faces sharing an
    // edge must therefore wind it in opposite directions, and no edge may be shared by three
    // faces.
    bad += count != 1 || back == edges.end() || back->second != 1;
  }
  EXPECT_EQ(bad, 0) << "edges not shared by exactly one opposite face";
  EXPECT_GT(volume, 0);
}

// A shell's command -v exits 0 only when the tool is found. Without a tool, the checks that use it
// are skipped without a failure.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

TEST_F(Host, MeshesAreClosedAndReadBack) {
  std::vector<RingSettings> cases = {Settings(0, 0, 2, 20, 10, 0, 0, true), Settings(0, 1, 2, 20, 10, 0, 0, true),
                                     Settings(0, 2, 2, 20, 10, 0, 0, true), Settings(1, 0, 3, 24, 12, 0, 0, true),
                                     Settings(0, 1, 2, 20, 10, 4, 1, true), Settings(2, 2, 2, 30, 8, 6, -3, false)};
  // Columns 3 to 8, each with and without crystallized; sides % 3 cycles the aspect rate through
  // 0, 1 and 2.
  for (int sides = 3; sides <= 8; ++sides)
    for (bool crystallized : {true, false}) cases.push_back(Settings(0, sides % 3, 2, 20, 10, sides, 0, crystallized));
  const bool admesh = HaveTool("admesh"), assimp = HaveTool("assimp");
  for (const RingSettings& s : cases) {
    SCOPED_TRACE(testing::Message() << "Type " << s.Type << " AspectRate " << s.AspectRate << " Columns " << s.Columns
                                    << " Twist " << s.Twist << " Crystallized " << s.Crystallized);
    ASSERT_EQ(Velorn(SettingsArgs(s, File("m.ini"))).Code, 0);
    // In the module's own frame (Z up), so that points compare bit for bit.
    const Result r = Velorn({"run", File("m.ini"), "--up", "z", "-o", File("m.obj"), "-o", File("m.stl"), "-o",
                             File("m.ply"), "-o", File("m.json")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const auto faces = ReadStl(Slurp(File("m.stl")));
    ASSERT_FALSE(faces.empty());
    ExpectClosedOutwardSurface(faces);
    const reference::Grid grid = reference::Ring(s);

    // OBJ: as many faces as the STL, every vertex a point of the grid.
    std::istringstream obj(Slurp(File("m.obj")));
    std::string line;
    size_t objFaces = 0, objVertices = 0, objNormals = 0;
    while (std::getline(obj, line)) {
      // rfind(prefix, 0) == 0 is a starts-with test. The space in "v " keeps "vn" and "vt" lines
      // out of the vertex count.
      objFaces += line.rfind("f ", 0) == 0;
      objNormals += line.rfind("vn ", 0) == 0;
      if (line.rfind("v ", 0) == 0) {
        double x, y, z;
        ASSERT_EQ(std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z), 3);
        bool found = false;
        // Each OBJ vertex is searched linearly over every grid point.
        for (const Dbl3D& p : grid.Points) found = found || reference::SameBits(p, Dbl3D{x, y, z});
        EXPECT_TRUE(found) << line;
        ++objVertices;
      }
    }
    // Equal face counts hold only while the OBJ writes one triangle per f line.
    EXPECT_EQ(objFaces, faces.size());
    EXPECT_GE(objNormals, 1u);

    // PLY: the header's counts and double coordinates from the grid.
    const std::string ply = Slurp(File("m.ply"));
    const size_t end = ply.find("end_header\n");
    ASSERT_NE(end, std::string::npos);
    size_t vertices = 0, plyFaces = 0;
    // The counts are read from the text header; a missing element line leaves the count at 0.
    std::sscanf(ply.c_str() + ply.find("element vertex"), "element vertex %zu", &vertices);
    std::sscanf(ply.c_str() + ply.find("element face"), "element face %zu", &plyFaces);
    EXPECT_EQ(vertices, objVertices) << "one vertex per point: closed as written";
    EXPECT_EQ(plyFaces, faces.size());
    // end + 11 skips the 11 characters of "end_header\n". After that, the body must be exactly 36
    // bytes per vertex and 50 per face: 100 vertices and 196 faces give 3600 + 9800 bytes.
    EXPECT_EQ(ply.size(), end + 11 + vertices * 36 + plyFaces * (13 + 25 + 12));
    Dbl3D first;
    // The body's first 24 bytes are the first vertex's three doubles, which must equal grid point
    // (0, 0).
    std::memcpy(&first, ply.data() + end + 11, 24);
    EXPECT_TRUE(reference::SameBits(first, grid.At(0, 0)));

    // JSON: the grid size and every point, exactly.
    const std::string json = Slurp(File("m.json"));
    EXPECT_NE(json.find("\"RowCount\": " + std::to_string(grid.N)), std::string::npos);
    EXPECT_NE(json.find("\"ColumnCount\": " + std::to_string(grid.M)), std::string::npos);
    std::vector<double> numbers;
    // From "Points" onward, each digit or minus sign starts a number read whole by strtod,
    // exponent included (1e-310 is one number). Every other character is skipped, so the count
    // must come to three per point.
    const char* p = json.c_str() + json.find("\"Points\"");
    while (*p) {
      if ((*p >= '0' && *p <= '9') || *p == '-') {
        char* next;
        numbers.push_back(std::strtod(p, &next));
        p = next;
      } else {
        ++p;
      }
    }
    ASSERT_EQ(numbers.size(), grid.Points.size() * 3);
    int bad = 0;
    for (size_t k = 0; k < grid.Points.size(); ++k)
      bad += !reference::SameBits(Dbl3D{numbers[3 * k], numbers[3 * k + 1], numbers[3 * k + 2]}, grid.Points[k]);
    EXPECT_EQ(bad, 0);

    if (admesh) {
      const std::string report = File("admesh.txt");
      // The report is captured by shell redirection; admesh must exit 0 and print zero repairs,
      // with its spacing matched literally.
      ASSERT_EQ(std::system(("admesh " + Quote(File("m.stl")) + " >" + Quote(report) + " 2>&1").c_str()), 0);
      const std::string text = Slurp(report);
      for (const char* want : {"Number of parts       :     1", "Degenerate facets     :     0",
                               "Edges fixed           :     0", "Facets removed        :     0",
                               "Facets added          :     0", "Facets reversed       :     0"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    }
    if (assimp) {
      for (const char* ext : {"obj", "stl", "ply"}) {
        const std::string cmd = "assimp info " + Quote(File(std::string("m.") + ext)) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "assimp cannot read the ." << ext;
      }
    }
  }
}

TEST_F(Host, PreviewShowsTheRing) {
  const Result r = Velorn({"run", EXAMPLE_SETTINGS, "--png", File("ring.png"), "--size", "200"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string png = Slurp(File("ring.png"));
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                static_cast<int>(png.size()), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 200);
  // Row-major offset (y * w + x) * 3, computed in size_t.
  auto at = [&](int x, int y) { return pixels + (static_cast<size_t>(y) * w + x) * 3; };
  const unsigned char* corner = at(0, 0);
  // A channel sum above 600 means an average above 200 per channel.
  EXPECT_GT(corner[0] + corner[1] + corner[2], 3 * 200) << "a light background";
  for (auto [x, y] : {std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
    EXPECT_EQ(std::memcmp(at(x, y), corner, 3), 0);
  int object = 0, left = w, rightmost = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::memcmp(at(x, y), corner, 3) != 0) {
        ++object;
        left = std::min(left, x), rightmost = std::max(rightmost, x);
      }
  // For 200 by 200 this demands between 4000 and 36000 non-background pixels. Only the horizontal
  // extent is measured below.
  EXPECT_GT(object, w * h / 10) << "the object fills a fair share of the frame";
  EXPECT_LT(object, w * h * 9 / 10);
  EXPECT_GT(left, 0) << "a margin";
  EXPECT_LT(rightmost, w - 1);
  EXPECT_GT(rightmost - left, w / 2) << "fitted to the frame";
  stbi_image_free(pixels);
}

// The preview shades with the mesh's normals: the crease angle shows.
TEST_F(Host, PreviewShowsTheCreaseAngle) {
  // Five columns make a pentagonal tube, whose sharp edges shade differently with crease 0 and
  // 180. The test only requires the two PNG files to differ.
  std::ofstream(File("s.ini")) << "[Setup]\nColumns=5\n";
  for (const char* crease : {"0", "180"}) {
    const Result r = Velorn({"run", File("s.ini"), "--crease", crease, "--png", File(std::string(crease) + ".png"),
                             "--size", "64"});
    ASSERT_EQ(r.Code, 0) << r.Err;
  }
  EXPECT_NE(Slurp(File("0.png")), Slurp(File("180.png")));
}

// Every failure: one line on stderr that names what failed, a non-zero exit,
// and no output file left behind or clobbered.
TEST_F(Host, BadInput) {
  // ok.ini holds only a section header. keep.obj is named as the output of many failing runs and
  // must keep its content; short.bin's three bytes are too few for a mask.
  std::ofstream(File("ok.ini")) << "[Setup]\n";
  std::ofstream(File("keep.obj")) << "precious";
  std::ofstream(File("short.bin")) << "xyz";
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Each case pairs arguments with text that stderr must contain.
  const Case cases[] = {
      {{"run", File("ok.ini"), "--module", File("missing.qdx")}, "missing.qdx"},
      {{"run", File("ok.ini"), "--module", File("ok.ini")}, "cannot be loaded"},
      {{"name", "--module", NO_EXPORT_MODULE}, "PluginNameKX7"},
      {{"run", File("missing.ini"), "-o", File("keep.obj")}, "missing.ini"},
      {{"run", Dir.Path.string(), "-o", File("keep.obj")}, "settings file"},
      {{"run", File("ok.ini"), "-o", File("x.3ds")}, "x.3ds"},
      {{"run", File("ok.ini"), "-o", File("no/such/dir/x.obj")}, "x.obj"},
      {{"run", File("ok.ini"), "--png", File("x.jpg")}, "x.jpg"},
      {{"run", File("ok.ini"), "--png", File("p.png"), "--size", "5"}, "--size"},
      {{"run", File("ok.ini"), "--size", "big"}, "--size"},
      {{"settings", "--count", "many", "-o", File("keep.obj")}, "--count"},
      {{"settings", "--type", "99999999999", "-o", File("keep.obj")}, "--type"},
      {{"settings", "--r1", "inf", "-o", File("keep.obj")}, "--r1"},
      {{"settings", "--r2", "1,5.0", "-o", File("keep.obj")}, "--r2"},
      {{"settings", "--crystallized", "2", "-o", File("keep.obj")}, "--crystallized"},
      {{"dump", File("ok.ini"), "--fill", "256", "-o", File("keep.obj")}, "--fill"},
      {{"dump", File("ok.ini"), "--keep-mask", File("short.bin"), "-o", File("keep.obj")}, "short.bin"},
      {{"dump", File("ok.ini"), "-o", Dir.Path.string()}, "directory"},
      {{"frobnicate"}, "frobnicate"},
      // Command-line mistakes name the option, what it accepts, or where to look.
      {{}, "see velorn --help"},
      {{"--foo"}, "unknown option --foo"},
      {{"run", File("ok.ini"), "--foo"}, "see velorn run --help"},
      {{"run", File("ok.ini"), "-o", File("keep.png")}, "--png"},
      {{"run", File("ok.ini"), "--size", "64"}, "--png"},
      {{"run", File("ok.ini"), "-o", "-"}, "--format obj, stl, ply, glb, 3mf or json"},
      {{"run", File("ok.ini"), "-o", File("keep.obj"), "--format", "obj"}, "-o -"},
      {{"run", File("ok.ini"), "-o", "-", "--format", "3ds"}, "--format accepts"},
      {{"settings", "--crystallized", "yes", "-o", File("keep.obj")}, "--crystallized accepts 0 or 1, not 'yes'"},
      {{"settings", "--twist"}, "--twist"},
      {{"check"}, "settings file"},
  };
  for (const Case& c : cases) {
    const Result r = Velorn(c.args);
    std::string all;
    for (const auto& a : c.args) all += a + " ";
    EXPECT_NE(r.Code, 0) << all;
    EXPECT_NE(r.Err.find(c.mentions), std::string::npos) << all << "\n" << r.Err;
    // Exactly one newline: an empty message fails, and so does a message spread over several
    // lines.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << all << "\n" << r.Err;
  }
  // Checked once after all cases, so any one of them overwriting keep.obj fails here.
  EXPECT_EQ(Slurp(File("keep.obj")), "precious");
  // No file whose name contains ".velorn-" may remain in the directory after the failed runs.
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path))
    EXPECT_EQ(entry.path().filename().string().find(".velorn-"), std::string::npos) << entry.path();
}

// Help names every option's default and the key each settings option
// writes; settings takes either decimal separator and writes the locale's.
TEST_F(Host, HelpAndSeparators) {
  Result r = Velorn({"settings", "--help"});
  EXPECT_EQ(r.Code, 0);
  for (const char* says : {"--twist N", "(writes \"Twsit\"; default 0)", "(writes \"R1\"; default 20)",
                           "(writes \"Crystallized\"; default 1)", "(writes \"Aspect rate\"; default 0)"})
    EXPECT_NE(r.Out.find(says), std::string::npos) << says << "\n" << r.Out;
  r = Velorn({"run", "--help"});
  EXPECT_NE(r.Out.find("(default 512)"), std::string::npos) << r.Out;
  for (const char* locale : {"C", "de_DE.UTF-8"})
    for (const char* r1 : {"24.5", "24,5"}) {
      // "-o -" sends the settings text to stdout. Both separators must parse under both locales.
      r = Velorn({"settings", "--r1", r1, "--r2", "-1e-3", "-o", "-"}, std::string("LC_ALL=") + locale);
      EXPECT_EQ(r.Code, 0) << r.Err;
      const bool comma = std::string(locale) != "C";
      // The written separator follows the child's locale, whichever one was typed. Lines end in
      // "\r\n", and -1e-3 is written without an exponent.
      EXPECT_NE(r.Out.find(comma ? "\nR1=24,5\r\nR2=-0,001\r\n" : "\nR1=24.5\r\nR2=-0.001\r\n"), std::string::npos)
          << locale << " " << r1 << "\n" << r.Out;
    }
}

}  // namespace
