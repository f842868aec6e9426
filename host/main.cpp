#include <cstdio>
#include <string>
#include <vector>
#include <limits>
#include <fstream>

#include "host/ModuleLoader.h"
#include "settings/Utf16.h"

int main(int argc, char** argv) {
  std::string module = ExecutableDirectory() + "Velorn.qdx";
  if (argc < 2) { std::fprintf(stderr, "usage: velorn name|run FILE.ini\n"); return 2; }
  LoadedModule m; std::string error;
  if (!m.Load(module, error)) { std::fprintf(stderr, "velorn: %s\n", error.c_str()); return 1; }
  std::string cmd = argv[1];
  if (cmd == "name") { std::printf("%s\n", Utf16ToUtf8(m.Name()).c_str()); return 0; }
  std::vector<unsigned char> buf(SHAPE_BUFFER_SIZE);
  std::u16string path = Utf8ToUtf16(argc > 2 ? argv[2] : "");
  const char16_t* p = path.c_str();
  m.Exec(&p, buf.data());
  int n = ShapeGetRowCount(buf.data()), mm = ShapeGetColumnCount(buf.data());
  std::printf("%d %d\n", n, mm);
  return 0;
}
