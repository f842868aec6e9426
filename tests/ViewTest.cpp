// The viewer without the network: settings from web addresses, and what the
// site answers with the built module behind it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <cstdio>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <filesystem>
#include <string>

#include "host/module/Execution.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "host/setup/SettingsFile.h"
#include "host/files/TempFolder.h"
#include "host/view/ViewGuards.h"
#include "host/view/ViewQuery.h"
#include "host/view/ViewRequest.h"
#include "host/view/ViewSite.h"
#include "settings/DecimalSeparator.h"
#include "tests/TempDir.h"

namespace {

// Compares field by field, but R1 and R2 by their bytes, so a double must come back bit for bit:
// 0.0 and -0.0 count as different here, though == would call them equal.
bool Same(const RingSettings& a, const RingSettings& b) {
  return a.Type == b.Type && a.AspectRate == b.AspectRate && a.Count == b.Count &&
         std::memcmp(&a.R1, &b.R1, sizeof a.R1) == 0 && std::memcmp(&a.R2, &b.R2, sizeof a.R2) == 0 &&
         a.Columns == b.Columns && a.Twist == b.Twist && a.Crystallized == b.Crystallized;
}

// Keys take the file's spelling, blank and all ("Aspect rate" as %20) and Twsit for the Twist
// field; %2B decodes to "+", so "+7" reads as 7, and 2.5e1 shows that exponents are read for
// doubles.
TEST(ViewQuery, ReadsEachKeyAsTheFileSpellsIt) {
  RingSettings s;
  const MaybeFailure failure =
      ApplyQuery("Type=-1&Aspect%20rate=2&Count=%2B7&R1=12.5&R2=2.5e1&Columns=5&Twsit=-3&Crystallized=0", s);
  ASSERT_FALSE(failure) << failure->Message;
  EXPECT_EQ(s.Type, -1);
  EXPECT_EQ(s.AspectRate, 2);
  EXPECT_EQ(s.Count, 7);
  EXPECT_EQ(s.R1, 12.5);
  EXPECT_EQ(s.R2, 25.0);
  EXPECT_EQ(s.Columns, 5);
  EXPECT_EQ(s.Twist, -3);
  EXPECT_FALSE(s.Crystallized);

  // Keys the query leaves out keep the starting point's values; "+" is a
  // blank as in a form.
  RingSettings start;
  start.R2 = 40;
  // The empty pair between "&&" is passed over, INT32_MIN is accepted at the lower edge of the
  // range, and Crystallized 7 turns the switch on.
  const MaybeFailure overlaid = ApplyQuery("Aspect+rate=1&Count=-2147483648&&Crystallized=7", start);
  ASSERT_FALSE(overlaid) << overlaid->Message;
  EXPECT_EQ(start.AspectRate, 1);
  EXPECT_EQ(start.Count, INT32_MIN);
  EXPECT_EQ(start.R2, 40.0);
  EXPECT_TRUE(start.Crystallized);
}

TEST(ViewQuery, RefusesWhatIsNoSettingAndChangesNothing) {
  const struct {
    std::string Query;
    std::string Says;
  } cases[] = {
      {"Twist=1", "Twist is not a key; did you mean Twsit?"},
      {"columns=5", "columns is not a key; did you mean Columns?"},
      {"Colour=5", "Colour is not a key (the keys are Type, Aspect rate,"},
      {"Columns=5&Columns=6", "Columns is given twice"},
      {"Columns", "Columns has no value"},
      {"Columns=", "Columns is empty"},
      {"Columns=4.0", "Columns '4.0' is not a whole number"},
      {"Columns=4,5", "not a whole number"},
      {"Columns=4%205", "Columns '4 5' is not a number: a blank is not a decimal digit"},
      {"Columns=0x", "Columns '0x' is not a number: no digits"},
      {"Columns=$1$2", "Columns '$1$2' is not a number: \"$\" is not a hexadecimal digit"},
      {"Count=2147483648", "Count '2147483648' is out of range: integers run from -2147483648 to 2147483647"},
      {"Count=%2B-1", "not a number"},
      {"R1=abc", "R1 'abc' is not a number"},
      {"R1=12,5", "R1 '12,5' is not a number in an address, where decimals take a full stop: 12.5"},
      {"R1=inf", "not a number"},
      {"R1=nan", "not a number"},
      {"R2=1e400", "R2 '1e400' is out of range: beyond the largest double"},
      {"R2=%zz", "'R2=%zz' is not read: a malformed percent escape"},
      {"R2=1%2", "malformed percent escape"},
      {"R1=" + std::string(65, '1'), "its value is 65 characters long"},
      {std::string(2049, '&'), "characters long; settings take at most 2048"},
      {"R1=%00", "R1 '%00' is not a number"},
  };
  for (const auto& c : cases) {
    RingSettings s;
    s.Columns = 3;
    // Every query follows the good pair Type=4, and the check below that Type is still 0 shows
    // that a refused query applies nothing, not even the keys before the bad one.
    const MaybeFailure failure = ApplyQuery("Type=4&" + c.Query, s);
    ASSERT_TRUE(failure) << c.Query;
    // Says is matched as a substring, so a case can pin a message's start, its middle or its end.
    EXPECT_NE(failure->Message.find(c.Says), std::string::npos) << c.Query << ": " << failure->Message;
    EXPECT_TRUE(s.Type == 0 && s.Columns == 3) << c.Query;
  }
}

// A person's link: every good key applied, each problem one line, the
// first of a key given twice kept.
TEST(ViewQuery, LenientlyAppliesWhatItCanAndSaysWhatItPassesOver) {
  RingSettings s;
  s.R2 = 40;
  // Problems come back in the query's order; a key with a bad value or no value leaves its field
  // as it was (Type and R1 at their defaults, R2 still 40), and of Count's two values the first,
  // 2, is kept.
  const std::vector<std::string> problems =
      ApplyQueryLeniently("Twist=3&Columns=5&R1=24,5&Count=2&Count=4&Type=abc&Aspect%20rate=1&R2", s);
  const std::vector<std::string> expected = {
      "Twist is not a key; did you mean Twsit?",
      "R1 '24,5' is not a number in an address, where decimals take a full stop: 24.5",
      "Count is given twice; the first is used",
      "Type 'abc' is not a number: no digits",
      "R2 has no value",
  };
  EXPECT_EQ(problems, expected);
  EXPECT_EQ(s.Columns, 5);
  EXPECT_EQ(s.Count, 2);
  EXPECT_EQ(s.AspectRate, 1);
  EXPECT_EQ(s.Type, RingSettings{}.Type);
  EXPECT_EQ(s.R1, RingSettings{}.R1);
  EXPECT_EQ(s.R2, 40.0);

  // A value applied, but not as written, is said apart; a program's query
  // takes it.
  std::vector<std::string> taken;
  // Values applied, but not as written, go to the optional third argument, not to the returned
  // problems: 2 becomes on, 1e-400 underflows to 0, while "$4" is read as hexadecimal 4 with no
  // note at all.
  EXPECT_TRUE(ApplyQueryLeniently("Crystallized=2&R1=1e-400&Columns=$4", s, &taken).empty());
  EXPECT_EQ(taken, (std::vector<std::string>{"Crystallized '2' is taken as 1 (on): 0 switches it off, any other integer on",
                                             "R1 '1e-400' is taken as 0: too small for a double"}));
  EXPECT_TRUE(s.Crystallized);
  EXPECT_EQ(s.Columns, 4);
}

// A mesh's crease angle beside the settings: taken out of the query, or the
// reason it is no angle.
TEST(ViewQuery, TakesTheCreaseAngleOutOfAMeshQuery) {
  const struct {
    std::string Query;
    bool Taken;
    double Angle;
    std::string Rest;  // the query left, or the reason
  } cases[] = {
      {"Columns=5&crease=45&R1=3", true, 45, "Columns=5&R1=3"},
      {"crease=0", true, 0, ""},
      {"crease=180&", true, 180, ""},
      {"Columns=5", true, 30, "Columns=5"},
      {"crease=181", false, 0, "crease '181' is not an angle in degrees from 0 to 180"},
      {"crease=-1", false, 0, "crease '-1' is not an angle"},
      {"crease=nan", false, 0, "crease 'nan' is not an angle"},
      {"crease=4%205", false, 0, "crease '4%205' is not an angle"},
      {"crease=", false, 0, "crease '' is not an angle"},
      {"crease=10&crease=20", false, 0, "crease is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Query);
    std::string query = c.Query;
    // The angle starts at 30, so the query without crease shows the angle left alone, and each
    // refusal shows that neither the angle nor the query was touched.
    double angle = 30;
    const MaybeFailure failure = TakeCreaseAngle(query, angle);
    ASSERT_EQ(!failure, c.Taken) << (failure ? failure->Message : "taken");
    if (c.Taken) {
      EXPECT_EQ(angle, c.Angle);
      EXPECT_EQ(query, c.Rest);
    } else {
      // Only the message's start is compared, as far as the expected reason reaches; for "4%205"
      // the reason quotes the value undecoded.
      EXPECT_EQ(failure->Message.substr(0, c.Rest.size()), c.Rest);
      EXPECT_EQ(angle, 30);
      EXPECT_EQ(query, c.Query);
    }
  }
}

TEST(ViewQuery, QueryOfReadsBackToTheSameSettings) {
  RingSettings odd;
  odd.Type = INT32_MIN;
  odd.AspectRate = 7;
  odd.Count = INT32_MAX;
  odd.R1 = 1e300;
  odd.R2 = -0.1;
  odd.Columns = 12;
  odd.Twist = -5;
  odd.Crystallized = false;
  for (const RingSettings& s : {RingSettings{}, odd}) {
    RingSettings back;
    // R1 starts at 99 so that a QueryOf leaving R1 out would fail Same; odd holds the integer
    // extremes, a negative fraction and a switched-off Crystallized.
    back.R1 = 99;
    const MaybeFailure failure = ApplyQuery(QueryOf(s), back);
    ASSERT_FALSE(failure) << QueryOf(s) << ": " << failure->Message;
    EXPECT_TRUE(Same(back, s)) << QueryOf(s);
  }
}

class Site : public testing::Test {
 protected:
  void SetUp() override {
    // Velorn.qdx is loaded from the test executable's own folder, and every Site test fails in
    // setup when it cannot be loaded.
    const MaybeFailure failure = Module.Load(ExecutableDirectory() + "Velorn.qdx");
    ASSERT_FALSE(failure) << failure->what();
  }
  // What the test host writes for the same settings, by the same module.
  std::string HostObj(const RingSettings& s) {
    // Runs the module on a settings file written with this machine's decimal separator, reads its
    // grid, builds the mesh and writes OBJ with the obj format's Up axis; the site's answer must
    // equal these bytes exactly.
    const std::string path = Files.Write("settings.ini", SettingsFileText(s, QueryDecimalSeparator())).string();
    Grid grid;
    const MaybeFailure failure = ReadGrid(Execute(Module, path, 0, {}), grid);
    EXPECT_FALSE(failure) << failure->Message;
    const Mesh mesh = BuildMesh(grid, s);
    return ObjFile({grid, mesh, s, FindMeshFormat("obj")->Up});
  }
  LoadedModule Module;
  TempFolder Folder{"velorn-view-test-"};
  TempDir Files;
};

TEST_F(Site, AnswersWithTheModulesRingAndLeavesNoFileBehind) {
  RingSettings start;
  start.Type = 1;
  // The starting settings come with one problem of the file they were read from, which each
  // summary reports among its findings.
  ViewSite site(Module, start, {"Twist is not read"}, Folder);

  RingSettings expected = start;
  expected.Columns = 5;
  expected.Twist = 2;
  expected.AspectRate = 1;
  // The query is laid over the start, so Type 1 stays and only the three named keys change;
  // FileName is the name the download is offered under.
  const ViewResponse obj = site.Get("/mesh.obj?Columns=5&Twsit=2&Aspect%20rate=1");
  ASSERT_EQ(obj.Status, 200) << obj.Body;
  EXPECT_EQ(obj.Body, HostObj(expected));
  EXPECT_EQ(obj.FileName, "velorn.obj");

  const ViewResponse ini = site.Get("/settings.ini?Columns=5&Twsit=2&Aspect%20rate=1");
  EXPECT_EQ(ini.Body, SettingsFileText(expected, QueryDecimalSeparator()));

  const ViewResponse summary = site.Get("/view.json?Columns=5&Aspect%20rate=2");
  ASSERT_EQ(summary.Status, 200) << summary.Body;
  const nlohmann::json json = nlohmann::json::parse(summary.Body);
  // Aspect rate 2 picks the third AspectRateGrids entry, 129 by 9; the points are 128 rows (the
  // last row copies the first) times the 5 corners of the pentagon, since Crystallized is on by
  // default.
  EXPECT_EQ(json["grid"]["RowCount"], 129);
  EXPECT_EQ(json["grid"]["ColumnCount"], 9);
  EXPECT_EQ(json["points"], 128 * 5);  // crystallized: the corners of each row
  EXPECT_EQ(json["settings"]["Type"], 1);
  EXPECT_EQ(json["settings"]["Aspect rate"], 2);

  // What velorn check says: about these settings, and about the file the
  // starting point came from.
  const nlohmann::json findings = nlohmann::json::parse(site.Get("/view.json?Columns=12").Body)["findings"];
  ASSERT_EQ(findings.size(), 2u) << findings.dump();
  EXPECT_EQ(findings[0].get<std::string>().rfind("Columns 12: a circle", 0), 0u) << findings.dump();
  EXPECT_EQ(findings[1], "the starting file: Twist is not read");
  EXPECT_EQ(json["findings"].size(), 1u) << json["findings"].dump();

  EXPECT_EQ(site.Get("/").Status, 200);
  // The module's input and output files pass through Folder, and it must be empty once the answers
  // are given.
  EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
}

TEST_F(Site, RefusesBadRequestsWithAReason) {
  // 404 for an unknown path, dot segments included, 400 for a query ApplyQuery refuses, 414 for a
  // query longer than settings may be; each body must carry a reason of more than ten bytes.
  ViewSite site(Module, RingSettings{}, {}, Folder);
  const struct {
    std::string Target;
    int Status;
  } cases[] = {
      {"/nothing", 404},
      {"/mesh.obj/../settings.ini", 404},
      {"/view.json?Columns=five", 400},
      {"/view.json?Twist=1", 400},
      {"/mesh.glb?Columns=5&Columns=5", 400},
      {"/mesh.stl?R1=" + std::string(5000, '1'), 414},
  };
  for (const auto& c : cases) {
    const ViewResponse r = site.Get(c.Target);
    EXPECT_EQ(r.Status, c.Status) << c.Target.substr(0, 40);
    EXPECT_GT(r.Body.size(), 10u) << c.Target.substr(0, 40);
  }
  EXPECT_EQ(site.Get("/view.json").Status, 200);
  EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));

  // A temporary folder removed by a cleaner is made again, under a new name
  // (Windows lets nobody remove it while it is held).
  const std::filesystem::path old = Folder.Path();
  std::error_code held;
  // Removal may fail while the folder is held; the check reads: the path is unchanged exactly when
  // removal failed, and a removed folder is made again at a new path by the next request.
  std::filesystem::remove_all(old, held);
  EXPECT_EQ(site.Get("/mesh.stl?Columns=7").Status, 200);
  EXPECT_NE(Folder.Path() == old, held.value() == 0);
  EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));

  // The page itself loads whatever its address holds.
  EXPECT_EQ(site.Get("/?Twist=1&R1=abc").Status, 200);

  // A starting file's problems quote its bytes, UTF-8 or not.
  ViewSite quoting(Module, RingSettings{}, {"Tw\xFFst is not read"}, Folder);
  const ViewResponse summary = quoting.Get("/view.json");
  ASSERT_EQ(summary.Status, 200) << summary.Body;
  EXPECT_EQ(nlohmann::json::parse(summary.Body)["findings"].size(), 1u);
}

// The page's summary reads its address as a person wrote it: good keys
// applied, the rest findings, while /view.json refuses the same query.
TEST_F(Site, ThePagesSummaryForgivesItsAddress) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  // link.json reads the address leniently: findings get the prefix "the address: ", and query is
  // the settings actually applied, the default query with its 9 characters "Columns=0" replaced by
  // "Columns=5".
  const ViewResponse r = site.Get("/link.json?Twist=3&Columns=5&R1=24,5");
  ASSERT_EQ(r.Status, 200) << r.Body;
  const nlohmann::json json = nlohmann::json::parse(r.Body);
  EXPECT_EQ(json["settings"]["Columns"], 5);
  EXPECT_EQ(json["settings"]["R1"], RingSettings{}.R1);
  EXPECT_EQ(json["findings"][0], "the address: Twist is not a key; did you mean Twsit?");
  EXPECT_EQ(json["findings"][1].get<std::string>().rfind("the address: R1 '24,5' is not a number", 0), 0u);
  EXPECT_EQ(json["query"], QueryOf(RingSettings{}).replace(QueryOf(RingSettings{}).find("Columns=0"), 9, "Columns=5"));
  EXPECT_EQ(site.Get("/view.json?Twist=3&Columns=5").Status, 400);
}

// A ring without triangles says so among its findings, as its mesh's 422 does.
TEST_F(Site, ARingWithoutTrianglesIsAFinding) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  // R2=0 leaves no triangles; the mesh request then answers 422 with a body of the first finding
  // plus a newline, the same text as nothingToDraw, which an ordinary ring leaves empty.
  const nlohmann::json json = nlohmann::json::parse(site.Get("/view.json?R2=0").Body);
  EXPECT_EQ(json["triangles"], 0);
  const ViewResponse mesh = site.Get("/mesh.glb?R2=0");
  EXPECT_EQ(mesh.Status, 422);
  ASSERT_FALSE(json["findings"].empty());
  EXPECT_EQ(json["findings"][0].get<std::string>() + "\n", mesh.Body);
  EXPECT_EQ(json["nothingToDraw"].get<std::string>() + "\n", mesh.Body);
  EXPECT_EQ(nlohmann::json::parse(site.Get("/view.json").Body)["nothingToDraw"], "");
}

// A ring that passes through itself: a finding, and the crossing triangles
// (in the GLB's order) for the page to show; none for an ordinary ring.
TEST_F(Site, CrossingTrianglesAreNamed) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  // Type 5 crosses itself in 1972 of its 2048 triangles; the last listed index must lie below the
  // triangle count, as indices into the GLB's triangles.
  const nlohmann::json crossing = nlohmann::json::parse(site.Get("/view.json?Type=5").Body);
  ASSERT_EQ(crossing["crossingTriangles"].size(), 1972u);
  EXPECT_LT(crossing["crossingTriangles"].back().get<int>(), crossing["triangles"].get<int>());
  EXPECT_EQ(crossing["findings"].back(), "the tube passes through itself: 1972 of 2048 triangles");
  const nlohmann::json ordinary = nlohmann::json::parse(site.Get("/view.json?Type=1").Body);
  EXPECT_TRUE(ordinary["crossingTriangles"].empty());
  EXPECT_TRUE(ordinary["findings"].empty());
}

// The summary and the mesh of one change take one execution of the module.
TEST_F(Site, TheSummaryAndMeshOfOneSettingRunTheModuleOnce) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  ASSERT_EQ(site.Get("/view.json?Columns=4").Status, 200);
  ASSERT_EQ(site.Get("/mesh.glb?Columns=4").Status, 200);
  // Twsit=0 is the default, so all three requests name the same settings and share one execution;
  // Columns=6 is new settings and makes the second.
  ASSERT_EQ(site.Get("/mesh.obj?Columns=4&Twsit=0").Status, 200);
  EXPECT_EQ(site.ModuleExecutions(), 1u);
  ASSERT_EQ(site.Get("/mesh.glb?Columns=6").Status, 200);
  EXPECT_EQ(site.ModuleExecutions(), 2u);

  // A file opened in the page has the findings of its own, none of the starting file's.
  const ViewResponse opened = site.Post("/open.json", "application/octet-stream", "[Setup]\nColumns=5\n");
  ASSERT_EQ(opened.Status, 200) << opened.Body;
  EXPECT_EQ(opened.Body.find("the starting file"), std::string::npos) << opened.Body;
}

// A settings file opened in the page is read by the module's reader: its
// values and its problems, whatever its encoding; nothing is left behind.
TEST_F(Site, OpensASettingsFileWithTheModulesReader) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  // CRLF line ends are read; Twist is not a key of the file, so Twsit stays 0, and the file's
  // problem is prefixed "the file: ".
  const std::string file = "[Setup]\r\nColumns=6\r\nTwist=2\r\nCount=5\r\n";
  const ViewResponse r = site.Post("/open.json", "application/octet-stream", file);
  ASSERT_EQ(r.Status, 200) << r.Body;
  const nlohmann::json json = nlohmann::json::parse(r.Body);
  EXPECT_EQ(json["settings"]["Columns"], 6);
  EXPECT_EQ(json["settings"]["Count"], 5);
  EXPECT_EQ(json["settings"]["Twsit"], 0);
  EXPECT_EQ(json["findings"][0], "the file: Twist is not read; did you mean Twsit?");

  // The explicit length of 30 keeps the embedded NULs: a 2-byte mark and 14 little-endian UTF-16
  // units, 28 bytes.
  const std::string utf16("\xFF\xFE[\0S\0e\0t\0u\0p\0]\0\n\0T\0y\0p\0e\0=\0\x34\0", 30);
  const ViewResponse wide = site.Post("/open.json", "application/octet-stream", utf16);
  ASSERT_EQ(wide.Status, 200) << wide.Body;
  EXPECT_EQ(nlohmann::json::parse(wide.Body)["settings"]["Type"], 4);

  // 415 for a type other than octet-stream, 413 for one byte over MaxOpenedFileBytes, and 405 for
  // a POST to a route that takes none.
  EXPECT_EQ(site.Post("/open.json", "text/plain", file).Status, 415);
  EXPECT_EQ(site.Post("/open.json", "application/octet-stream", std::string(MaxOpenedFileBytes + 1, ' ')).Status, 413);
  EXPECT_EQ(site.Post("/view.json", "application/octet-stream", file).Status, 405);

  // Bytes that are no settings file are refused with the reason.
  for (const auto& [bytes, reason] : {std::pair<std::string, std::string>{std::string("[Setup]\nType=\0\x01\xff\n", 14), "NUL bytes"},
                                      {"[Other]\nColumns=5\n", "no \"Setup\" section"},
                                      {"\x89PNG\r\n\x1a\n", "no \"Setup\" section"}}) {
    const ViewResponse refused = site.Post("/open.json", "application/octet-stream", bytes);
    EXPECT_EQ(refused.Status, 422) << bytes;
    EXPECT_NE(refused.Body.find("not a settings file: "), std::string::npos) << refused.Body;
    EXPECT_NE(refused.Body.find(reason), std::string::npos) << refused.Body;
  }
  EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
}

// Only requests for this machine's own viewer are answered, so that a web
// page cannot reach it through a name of its own (DNS rebinding).
// Requests as they come over a connection, answered by the server's own
// parser and routes: each one's trouble is a 4xx for it alone, never an
// exception, whatever its trailers hold.
TEST_F(Site, EveryRequestGetsAnAnswer) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  // place is the address and port the server is taken to be bound to; the Host header below names
  // the same pair.
  const ViewPlace place{"127.0.0.1", 8128};
  const std::string host = "Host: 127.0.0.1:8128\r\n";
  // The chunk size 12 is hexadecimal, 18 bytes, the length of "[Setup]\nColumns=5\n"; after the
  // last chunk "0" each case appends its own trailers and the closing blank line.
  const std::string post = "POST /open.json HTTP/1.1\r\n" + host +
                           "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "12\r\n[Setup]\nColumns=5\n\r\n0\r\n";
  std::string manyTrailers;
  // A thousand fields of about 70 bytes each: no one field is large, yet together they pass the
  // trailer limit.
  for (int k = 0; k < 1000; ++k) manyTrailers += "X-" + std::to_string(k) + ": " + std::string(60, 't') + "\r\n";
  const struct {
    const char* Name;
    std::string Bytes;
    int Status;
  } cases[] = {
      {"a plain GET", "GET /view.json HTTP/1.1\r\n" + host + "\r\n", 200},
      {"a chunked POST with a small trailer", post + "X-Note: fine\r\n\r\n", 200},
      {"one trailer field of 64 KiB", post + "X-Big: " + std::string(65536, 'x') + "\r\n\r\n", 431},
      {"a thousand trailer fields", post + manyTrailers + "\r\n", 431},
      {"trailers past the body limit",
       "POST /open.json HTTP/1.1\r\n" + host +
           "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\nf000\r\n" +
           std::string(0xf000, ';') + "\r\n0\r\nX-A: " + std::string(4000, 'a') + "\r\nX-B: " +
           std::string(4000, 'b') + "\r\n\r\n",
       413},
      {"headers past the limit", "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(9000, 'x') + "\r\n\r\n", 431},
      {"two Host headers", "GET /view.json HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n", 400},
      {"two Host headers, the foreign one first",
       "GET /view.json HTTP/1.1\r\nHost: evil.example\r\n" + host + "\r\n", 400},
      {"a foreign Host", "GET /view.json HTTP/1.1\r\nHost: evil.example\r\n\r\n", 421},
      {"garbage", "GARBAGE\r\n\r\n", 400},
      {"a request line past the limit", "GET /?" + std::string(9000, 'q') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"a request cut short", "GET /view.json HTTP/1.1\r\nHo", 400},
      {"a GET of what takes a POST", "GET /open.json HTTP/1.1\r\n" + host + "\r\n", 405},
      {"a PUT of what takes a POST", "PUT /open.json HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405},
  };
  for (const auto& c : cases) {
    ViewHttpResponse answer;
    // Malformed bytes must come back as a response, never an exception; every answer, errors
    // included, carries nosniff, and a 405 names POST as allowed.
    ASSERT_NO_THROW(answer = AnswerBytes(c.Bytes, site, place)) << c.Name;
    EXPECT_EQ(answer.result_int(), static_cast<unsigned>(c.Status)) << c.Name << ": " << answer.body();
    EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff") << c.Name;
    if (c.Status == 405) EXPECT_EQ(answer[boost::beast::http::field::allow], "POST") << c.Name;
  }
}

#ifndef _WIN32
// `velorn view` as a process on a free port, with a descriptor limit.
class LiveView {
 public:
  explicit LiveView(int descriptors) {
    // The shell sets the descriptor limit, prints its own process id, then exec replaces it with
    // the host, so that id is the server's; port 0 lets the system choose a free port.
    const std::string command = "ulimit -n " + std::to_string(descriptors) + " && echo $$ && exec '" VELORN_HOST
                                "' view --port 0 </dev/null 2>&1";
    Out = popen(command.c_str(), "r");
    char line[256];
    if (Out != nullptr && std::fgets(line, sizeof line, Out) != nullptr) Pid = std::atoi(line);
    while (Out != nullptr && Port == 0 && std::fgets(line, sizeof line, Out) != nullptr)
      if (const char* at = std::strstr(line, "http://127.0.0.1:"); at != nullptr) Port = std::atoi(at + 17);
  }
  ~LiveView() {
    // SIGTERM comes first because pclose waits for the command to end and would otherwise block.
    if (Pid > 0) kill(Pid, SIGTERM);
    if (Out != nullptr) pclose(Out);
  }
  // A new connection, and what was sent on it.
  int Connect(const std::string& bytes = "") const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "connect";
    for (size_t at = 0; at < bytes.size();) {
      // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE;
      // partial sends loop on, and a failed connect is recorded but the descriptor is still
      // returned.
      const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    return fd;
  }
  // Everything the server says on fd until it closes the connection.
  static std::string Answer(int fd) {
    std::string answer;
    char piece[4096];
    // Reads until recv returns 0 when the peer closes, or fails, then closes fd, so each
    // descriptor is read once.
    for (ssize_t n; (n = recv(fd, piece, sizeof piece, 0)) > 0;) answer.append(piece, static_cast<size_t>(n));
    close(fd);
    return answer;
  }
  std::string Request(const std::string& target) const {
    // Connection: close makes the server end the connection after its answer, which is what lets
    // Answer return.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\nConnection: close\r\n\r\n";
  }
  int Port = 0;

 private:
  FILE* Out = nullptr;
  int Pid = 0;
};

// On a real connection: a request that breaks the parser's limits ends
// that connection, not the server; with few descriptors, clients that hold
// a connection without a request give way to one with a request.
TEST(LiveView, NoRequestStopsTheServer) {
  // With 64 descriptors, the 80 half requests below exceed the limit; the test expects the full
  // request still answered and the oldest half request closed by the server, so its Answer is
  // empty.
  const LiveView view(64);
  ASSERT_NE(view.Port, 0);
  const std::string big = "POST /open.json HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(view.Port) +
                          "\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "0\r\nX-Big: " + std::string(65536, 'x') + "\r\n\r\n";
  // A 64 KiB trailer field ends that connection with 431, and a new connection right after is
  // still answered with 200.
  EXPECT_EQ(LiveView::Answer(view.Connect(big)).substr(0, 12), "HTTP/1.1 431");
  EXPECT_EQ(LiveView::Answer(view.Connect(view.Request("/view.json"))).substr(0, 12), "HTTP/1.1 200");

  std::vector<int> idle;
  for (int k = 0; k < 80; ++k) idle.push_back(view.Connect("GET / HTTP/1.1\r\n"));
  EXPECT_EQ(LiveView::Answer(view.Connect(view.Request("/view.json"))).substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(LiveView::Answer(idle.front()), "") << "the oldest half request gave way";
  for (size_t k = 1; k < idle.size(); ++k) close(idle[k]);
}
#endif

TEST(ViewGuards, AnswersOnlyItsOwnHost) {
  const struct {
    const char* Host;
    const char* Bind;
    bool Answered;
  } cases[] = {
      {"localhost:8128", "127.0.0.1", true},     {"LOCALHOST.:8128", "127.0.0.1", true},
      {"127.0.0.1:8128", "127.0.0.1", true},     {"127.3.4.5:8128", "127.0.0.1", true},
      {"[::1]:8128", "::1", true},               {"box.lan:8128", "box.lan", true},
      {"192.168.1.9:8128", "0.0.0.0", true},     {"evil.example:8128", "0.0.0.0", false},
      {"evil.example:8128", "127.0.0.1", false}, {"localhost:8129", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},         {"", "127.0.0.1", false},
      {"192.168.1.9:8128", "127.0.0.1", false},  {"[::1:8128", "127.0.0.1", false},
      {"::1:8128", "127.0.0.1", false},          {"127.0.0.1.evil.example:8128", "127.0.0.1", false},
      {"localhost:8128@evil.example", "127.0.0.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HostRefusal(c.Host, c.Bind, 8128).empty(), c.Answered) << c.Host;
  EXPECT_TRUE(HostRefusal("localhost", "127.0.0.1", 80).empty()) << "port 80 goes without saying";
  // An Origin is the page's own only as the Host the request names.
  const struct {
    const char* Origin;
    const char* Host;
    const char* Bind;
    bool Answered;
  } origins[] = {
      {"", "127.0.0.1:8128", "127.0.0.1", true},
      {"http://localhost:8128", "localhost:8128", "127.0.0.1", true},
      {"http://LocalHost:8128", "localhost:8128", "127.0.0.1", true},
      {"http://localhost:8128", "127.0.0.1:8128", "127.0.0.1", false},
      {"http://evil.example", "127.0.0.1:8128", "127.0.0.1", false},
      {"null", "127.0.0.1:8128", "127.0.0.1", false},
      {"https://127.0.0.1:8128", "127.0.0.1:8128", "127.0.0.1", false},
      {"http://192.168.1.9:8128", "192.168.1.9:8128", "0.0.0.0", true},
      {"http://203.0.113.5:8128", "192.168.1.9:8128", "0.0.0.0", false},
  };
  for (const auto& c : origins)
    EXPECT_EQ(OriginRefusal(c.Origin, c.Host, c.Bind, 8128).empty(), c.Answered) << c.Origin << " for " << c.Host;
  EXPECT_NE(ContentSecurityPolicy().find("frame-ancestors 'none'"), std::string::npos);
}

TEST(ViewGuards, TakesGzipOnlyWhereTheBrowserDoes) {
  const struct {
    const char* AcceptEncoding;
    bool Gzip;
  } cases[] = {{"gzip, deflate, br", true}, {"br;q=1.0, gzip;q=0.8", true}, {" x-gzip ", true}, {"", false},
               {"deflate, br", false},      {"gzip;q=0", false},          {"gzip; q=0.000", false}, {"gzipped", false}};
  // A q of zero in any spelling refuses gzip, x-gzip counts with blanks around it, and names are
  // compared whole, so "gzipped" is no match.
  for (const auto& c : cases) EXPECT_EQ(AcceptsGzip(c.AcceptEncoding), c.Gzip) << c.AcceptEncoding;
}

TEST_F(Site, ServesTheModulesWebAssemblyCompressedWhereTheBrowserTakesIt) {
  ViewSite site(Module, RingSettings{}, {}, Folder);
  const ViewResponse plain = site.Get("/velorn.wasm");
  // Get's second argument asks for gzip; the plain body begins with the WebAssembly magic bytes,
  // the compressed one with gzip's 1f 8b and must be smaller.
  const ViewResponse gzip = site.Get("/velorn.wasm", true);
  EXPECT_EQ(plain.ContentType, "application/wasm");
  EXPECT_EQ(plain.Body.substr(0, 4), std::string("\0asm", 4));
  EXPECT_EQ(plain.ContentEncoding, "");
  EXPECT_EQ(gzip.ContentEncoding, "gzip");
  EXPECT_EQ(gzip.Body.substr(0, 2), "\x1f\x8b");
  EXPECT_LT(gzip.Body.size(), plain.Body.size());
  // The page learns that velorn view can run the module it loaded.
  EXPECT_NE(site.Get("/").Body.find("<meta name=\"velorn-view\">"), std::string::npos);
}

}  // namespace
