// velorn run on surfaces that no file should silently hold: an error that
// names the cause and nothing written, or a warning and the files.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/HostFixture.h"

namespace {

// Each case writes its settings under a [Setup] header, runs the host with the listed outputs, and
// then requires four things to agree: exit status, the number of stderr lines, each expected
// message, and whether every output file exists. The same settings appear in several cases because
// whether a surface fails or only warns depends on which formats are asked for. For example, R2=0
// with json alone succeeds with a warning, but json together with glb fails.
TEST_F(Host, SurfacesFilesCannotHold) {
  struct Case {
    const char* Settings;
    // Each entry becomes "-o out/ring.<name>", except "png", which becomes "--png out/ring.png
    // --size 64".
    std::vector<std::string> Outputs;  // file names; "png" is the preview
    bool Written;
    // The stderr line count must equal the number of entries, so any extra message fails the case
    // even when every entry is found.
    std::vector<std::string> Says;     // on stderr, a line each
  };
  // Shared by the cases where stl, glb and 3mf refuse the thin tube, and by the case where obj and
  // ply only warn about it.
  const std::string collapse = "the tube is 1.5625e-08 across (R2 1e-06), too thin for 32-bit floats: 1546 of 2048";
  const std::string noTriangles = "R2 is 0: the tube has no thickness";
  // R2=1e300 fails for each mesh format, alone or paired, yet json with png succeeds with nothing
  // on stderr.
  const Case cases[] = {
      {"R2=0", {"obj", "stl", "ply", "glb", "3mf", "png"}, false, {noTriangles}},
      {"R2=0", {"json", "glb"}, false, {noTriangles}},
      {"R1=0\nR2=0", {"obj"}, false, {noTriangles}},
      {"Type=-1\nR1=0", {"stl"}, false, {"Type is -1 and R1 is 0"}},
      {"R2=1e300", {"obj", "stl"}, false, {"beyond the largest 32-bit float"}},
      {"R2=1e300", {"ply"}, false, {"beyond the largest 32-bit float"}},
      {"R2=1e300", {"glb"}, false, {"beyond the largest 32-bit float"}},
      {"R2=1e300", {"3mf"}, false, {"beyond the largest 32-bit float"}},
      {"R1=1e300", {"obj"}, false, {"beyond the largest 32-bit float"}},
      {"R2=1e300", {"json", "png"}, true, {}},
      {"R2=0", {"json"}, true, {"warning: output " + File("out/ring.json") + ": " + noTriangles}},
      {"R2=0.000001", {"stl"}, false, {collapse}},
      {"R2=0.000001", {"glb"}, false, {collapse}},
      {"R2=0.000001", {"3mf"}, false, {collapse}},
      {"R2=0.000001", {"obj", "ply", "json"}, true,
       {"warning: output " + File("out/ring.obj") + ": " + collapse, "warning: output " + File("out/ring.ply") + ": " + collapse,
        "warning: the tube is 1.5625e-08 across (R2 1e-06) in a ring"}},
      {"Type=-1", {"stl"}, false, {"80 of 2048 triangles collapse or turn over"}},
      {"Type=-1", {"ply", "json", "png"}, true,
       {"warning: Type is -1: the ring lies flat", "warning: the tube passes through itself: 2035 of 2048 triangles",
        "warning: output " + File("out/ring.ply") + ": 80 of 2048 triangles collapse or turn over"}},
      {"Type=5", {"obj", "stl", "ply", "glb", "3mf", "json", "png"}, true,
       {"warning: the tube passes through itself: 1972 of 2048 triangles"}},
      {"Columns=6\nTwsit=1", {"obj", "stl", "ply", "glb", "3mf", "json", "png"}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Settings);
    // Clearing the folder stops a file left by an earlier case from passing the existence check
    // below.
    std::filesystem::remove_all(Dir.Path / "out");
    std::filesystem::create_directories(Dir.Path / "out");
    // A Settings string with "\n" in it puts several keys under the one section.
    std::ofstream(File("s.ini")) << "[Setup]\n" << c.Settings << "\n";
    std::vector<std::string> args = {"run", File("s.ini")};
    for (const std::string& format : c.Outputs) {
      args.push_back(format == "png" ? "--png" : "-o");
      args.push_back(File("out/ring." + format));
      // The size follows the path, so a --png and a -o can be mixed in any order in one case.
      if (format == "png") args.insert(args.end(), {"--size", "64"});
    }
    const Result r = Velorn(args);
    // Any non-zero status counts as not written.
    EXPECT_EQ(r.Code == 0, c.Written) << r.Err;
    // Only newline-terminated lines are counted, so each message must end its line.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), static_cast<long>(c.Says.size())) << r.Err;
    for (const std::string& says : c.Says) EXPECT_NE(r.Err.find(says), std::string::npos) << r.Err;
    // Outputs are all or nothing: when Written is false, no format's file exists, not even one
    // that could hold the surface.
    for (const std::string& format : c.Outputs)
      EXPECT_EQ(std::filesystem::exists(File("out/ring." + format)), c.Written) << format;
  }
}

// Without outputs the summary names the same conditions, as warnings.
TEST_F(Host, SummaryWarnsOfWhatFilesCannotHold) {
  struct Case {
    const char* Settings;
    std::vector<std::string> Warnings;
  };
  // The empty settings give the default ring, which must print nothing on stderr.
  const Case cases[] = {
      {"", {}},
      {"R2=0", {"R2 is 0: the tube has no thickness"}},
      {"R2=1e300", {"beyond the largest 32-bit float"}},
      {"Type=-1", {"80 of 2048 triangles collapse", "Type is -1: the ring lies flat", "passes through itself: 2035 of 2048"}},
      {"Type=5", {"the tube passes through itself: 1972 of 2048 triangles"}},
      {"R2=0.000001", {"too thin for 32-bit floats: 1546 of 2048", "the tube is 1.5625e-08 across (R2 1e-06) in a ring"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Settings);
    std::ofstream(File("s.ini")) << "[Setup]\n" << c.Settings << "\n";
    const Result r = Velorn({"run", File("s.ini")});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // The summary reaches stdout even when warnings are printed.
    EXPECT_NE(r.Out.find("grid: RowCount 33, ColumnCount 33"), std::string::npos) << r.Out;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), static_cast<long>(c.Warnings.size())) << r.Err;
    for (const std::string& w : c.Warnings) {
      const size_t at = r.Err.find(w);
      ASSERT_NE(at, std::string::npos) << r.Err;
      // This checks that the line holding w begins with the warning prefix. If w is on the first
      // line, rfind('\n') gives npos, and npos + 1 wraps to 0.
      EXPECT_EQ(r.Err.rfind("velorn: warning: ", at), r.Err.rfind('\n', at) + 1) << r.Err;
    }
  }
}

// Each format's up axis and unit as the file states them, --up and --scale;
// the OBJ's first point is the module's, turned and scaled.
TEST_F(Host, UpAxisAndSizeByFormat) {
  // X, Y and Z are compared only for OBJ; the other formats carry zeros.
  struct Case {
    std::vector<std::string> Options;
    const char* Format;
    const char* Says;  // in the file
    double X, Y, Z;    // the first point, in the module's units, by the file's axes
  };
  // The module's first point of the default ring: (0, 0.7578125, 0.234375).
  const Case cases[] = {
      {{}, "obj", "millimetres, +Y up", 0, 0.234375, -0.7578125},
      {{"--up", "z"}, "obj", "millimetres, +Z up", 0, 0.7578125, 0.234375},
      {{"--scale", "10"}, "obj", "millimetres, +Y up", 0, 2.34375, -7.578125},
      {{}, "stl", "millimetres, +Z up", 0, 0, 0},
      {{"--up", "y"}, "stl", "millimetres, +Y up", 0, 0, 0},
      {{}, "ply", "millimetres, +Z up", 0, 0, 0},
      {{"--up", "z"}, "glb", "\"unit\":\"millimetre\"", 0, 0, 0},  // Y-up whatever --up says
      {{}, "3mf", "unit=\"millimeter\"", 0, 0, 0},
  };
  // An empty [Setup] section runs the default ring, whose first point the comment above gives.
  std::ofstream(File("s.ini")) << "[Setup]\n";
  for (const Case& c : cases) {
    // Options is either empty or one option with its value, so indexes 0 and 1 are enough.
    SCOPED_TRACE(testing::Message() << c.Format << (c.Options.empty() ? "" : " " + c.Options[0] + " " + c.Options[1]));
    const std::string out = File(std::string("ring.") + c.Format);
    std::vector<std::string> args = {"run", File("s.ini"), "-o", out};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const Result r = Velorn(args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::string file = Slurp(out);
    EXPECT_NE(file.find(c.Says), std::string::npos);
    if (std::string(c.Format) == "glb") {
      // In glTF's [x, y, z, w] order, this is a quarter turn about X. Together with the 0.001
      // scale, it lets the file hold millimetres, Z-up, inside glTF's metres and Y-up.
      EXPECT_NE(file.find("\"rotation\":[-0.7071067811865476,0.0,0.0,0.7071067811865476]"), std::string::npos);
      EXPECT_NE(file.find("\"scale\":[0.001,0.001,0.001]"), std::string::npos);
    }
    // Only OBJ's vertex text is read back.
    if (std::string(c.Format) != "obj") continue;
    double x, y, z;
    // By default, +Y up maps module (x, y, z) to (x, z, -y): (0, 0.7578125, 0.234375) becomes (0,
    // 0.234375, -0.7578125). With --scale 10, each coordinate is then multiplied by ten.
    ASSERT_EQ(std::sscanf(file.c_str() + file.find("\nv "), "\nv %lf %lf %lf", &x, &y, &z), 3);
    // These values are exact binary fractions such as 97/128, so plain equality is used with no
    // tolerance.
    EXPECT_EQ(x, c.X);
    EXPECT_EQ(y, c.Y);
    EXPECT_EQ(z, c.Z);
  }
  // Each rejected value must give exit status 2 and a message naming the option.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--up", "x"}, {"--scale", "0"}, {"--scale", "-1"}}) {
    const Result r = Velorn({"run", File("s.ini"), "-o", File("ring.obj"), bad[0], bad[1]});
    EXPECT_EQ(r.Code, 2) << bad[0] << " " << bad[1];
    EXPECT_NE(r.Err.find(bad[0] + " accepts"), std::string::npos) << r.Err;
  }
}

}  // namespace
