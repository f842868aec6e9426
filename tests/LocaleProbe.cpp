// Loads the module in a fresh process, so that it fixes its decimal
// separator from this process's environment, runs one settings file and
// prints the R1 the module used (from the height of Points[0][0], a + b).
#include <cstdio>
#include <string>
#include <vector>

#include "host/module/ModuleLoader.h"
#include "host/common/Utf16Text.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  LoadedModule module;
  if (const MaybeFailure failure = module.Load(argv[1])) {
    std::fprintf(stderr, "%s\n", failure->what());
    return 1;
  }
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  const std::u16string path = Utf8ToUtf16(argv[2]);
  const char16_t* ref = path.c_str();
  module.Exec(&ref, buffer.data());
  std::printf("%.17g\n", (ShapeGetPoint(buffer.data(), 0, 0).Z - 10.0 / 128) * 128);
  return 0;
}
