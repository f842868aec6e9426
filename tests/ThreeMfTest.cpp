// The 3MF as a 3MF reader opens it (lib3mf, Linux only): millimetres, one
// object named after the ring, the settings in the metadata, and the OBJ's
// points and triangles in the same order.
#include <gtest/gtest.h>

#include <Model/COM/NMR_DLLInterfaces.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "tests/ReferenceRing.h"

namespace {

using namespace NMR;

// The points and triangles read back from the OBJ text, for comparison with the 3MF.
struct Obj {
  std::vector<std::array<double, 3>> Points;
  std::vector<std::array<uint32_t, 3>> Triangles;  // from 0
};

// Takes "v x y z" lines as points and "f a/t/n a/t/n a/t/n" lines as triangles. Only the position
// indices are kept, shifted from OBJ's count from 1 to a count from 0. Lines of any other form,
// such as faces without slashes, are skipped.
Obj ReadObj(const std::string& text) {
  Obj obj;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::array<double, 3> p;
    unsigned a[3], t[3], n[3];
    if (std::sscanf(line.c_str(), "v %lf %lf %lf", &p[0], &p[1], &p[2]) == 3) obj.Points.push_back(p);
    if (std::sscanf(line.c_str(), "f %u/%u/%u %u/%u/%u %u/%u/%u", &a[0], &t[0], &n[0], &a[1], &t[1], &n[1], &a[2],
                    &t[2], &n[2]) == 9)
      obj.Triangles.push_back({a[0] - 1, a[1] - 1, a[2] - 1});
  }
  return obj;
}

// Reads one metadata string in two calls. The first passes no buffer and only asks for the needed
// length. The second fills a buffer one byte longer, and the text is then cut to the length that
// call reports.
std::string Utf8(LIB3MFRESULT (*get)(PLib3MFModel*, DWORD, LPSTR, ULONG, ULONG*), PLib3MFModel* model, DWORD k) {
  ULONG needed = 0;
  get(model, k, nullptr, 0, &needed);
  std::string text(needed + 1, '\0');
  EXPECT_EQ(get(model, k, text.data(), static_cast<ULONG>(text.size()), &needed), LIB3MF_OK);
  text.resize(needed);
  return text;
}

TEST(ThreeMf, OpensInMillimetresWithTheObjsTriangles) {
  struct Case {
    int Aspect, Columns, Twist;
    UpAxis Up;
  };
  // Covers the circular section (Columns 0) and polygon sections, all three aspect rates, and one
  // file with Y up.
  for (const Case& c : {Case{0, 0, 0, UpAxis::Z}, Case{1, 5, 2, UpAxis::Z}, Case{2, 3, -1, UpAxis::Y},
                        Case{0, 8, 1, UpAxis::Z}}) {
    SCOPED_TRACE(testing::Message() << "Aspect rate " << c.Aspect << " Columns " << c.Columns);
    RingSettings s;
    s.AspectRate = c.Aspect, s.Columns = c.Columns, s.Twist = c.Twist;
    const reference::Grid r = reference::Ring(s);
    Grid grid;
    grid.RowCount = r.N, grid.ColumnCount = r.M, grid.Points = r.Points;
    // Both files come from the same grid and mesh, so the OBJ's point and triangle order is the
    // order the 3MF must hold.
    const Mesh mesh = BuildMesh(grid, s);
    std::string bytes = ThreeMfFile({grid, mesh, s, c.Up});
    const Obj obj = ReadObj(ObjFile({grid, mesh, s, c.Up}));

    PLib3MFModel* model = nullptr;
    ASSERT_EQ(lib3mf_createmodel(&model), LIB3MF_OK);
    PLib3MFModelReader* reader = nullptr;
    ASSERT_EQ(lib3mf_model_queryreader(model, "3mf", &reader), LIB3MF_OK);
    ASSERT_EQ(lib3mf_reader_readfrombuffer(reader, reinterpret_cast<BYTE*>(bytes.data()), bytes.size()), LIB3MF_OK);
    // Starts at 1 so that a call that leaves it unset fails the check. The unit's 99 works the
    // same way.
    DWORD warnings = 1;
    lib3mf_reader_getwarningcount(reader, &warnings);
    EXPECT_EQ(warnings, 0u);

    DWORD unit = 99;
    lib3mf_model_getunit(model, &unit);
    EXPECT_EQ(unit, static_cast<DWORD>(MODELUNIT_MILLIMETER));

    DWORD metadata = 0;
    // If the count is not set, the loop does not run, settings stays empty and both find checks
    // fail.
    lib3mf_model_getmetadatacount(model, &metadata);
    std::string settings;
    for (DWORD k = 0; k < metadata; ++k)
      // lib3mf names it by its namespace's URI: urn:velorn:ring:settings
      if (Utf8(lib3mf_model_getmetadatakeyutf8, model, k) == "urn:velorn:ring:settings")
        settings = Utf8(lib3mf_model_getmetadatavalueutf8, model, k);
    // The metadata must carry the key "Twsit" with the case's Twist value.
    EXPECT_NE(settings.find("\"Twsit\": " + std::to_string(c.Twist)), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"Aspect rate\": " + std::to_string(c.Aspect)), std::string::npos) << settings;

    PLib3MFModelResourceIterator* objects = nullptr;
    ASSERT_EQ(lib3mf_model_getmeshobjects(model, &objects), LIB3MF_OK);
    int count = 0;
    BOOL next = false;
    while (lib3mf_resourceiterator_movenext(objects, &next) == LIB3MF_OK && next) {
      ++count;
      PLib3MFModelResource* object = nullptr;
      ASSERT_EQ(lib3mf_resourceiterator_getcurrent(objects, &object), LIB3MF_OK);
      char name[64];
      ULONG needed = 0;
      lib3mf_object_getnameutf8(object, name, sizeof name, &needed);
      EXPECT_STREQ(name, "Velorn ring");
      DWORD vertices = 0, triangles = 0;
      lib3mf_meshobject_getvertexcount(object, &vertices);
      lib3mf_meshobject_gettrianglecount(object, &triangles);
      ASSERT_EQ(vertices, obj.Points.size());
      ASSERT_EQ(triangles, obj.Triangles.size());
      int bad = 0;
      for (DWORD v = 0; v < vertices; ++v) {
        MODELMESHVERTEX vertex;
        lib3mf_meshobject_getvertex(object, v, &vertex);
        // The 3MF stores positions as floats, so each OBJ coordinate is cast to float before it is
        // compared.
        for (int k = 0; k < 3; ++k) bad += vertex.m_fPosition[k] != static_cast<float>(obj.Points[v][k]);
      }
      for (DWORD t = 0; t < triangles; ++t) {
        MODELMESHTRIANGLE triangle;
        lib3mf_meshobject_gettriangle(object, t, &triangle);
        for (int k = 0; k < 3; ++k) bad += triangle.m_nIndices[k] != obj.Triangles[t][k];
      }
      EXPECT_EQ(bad, 0);
      // Each lib3mf handle from this loop is released, and the iterator, reader and model are
      // released after it.
      lib3mf_release(object);
    }
    // The 3MF must hold exactly one mesh object.
    EXPECT_EQ(count, 1);
    lib3mf_release(objects);
    lib3mf_release(reader);
    lib3mf_release(model);
  }
}

}  // namespace
