// Fuzzes the viewer's request handling as a connection drives it: arbitrary
// bytes through Beast's parser with the viewer's limits, then the site's
// routes with the built module behind them. Every input gets an answer, no
// exception escapes, and every answer carries the guarding headers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/files/TempFolder.h"
#include "host/module/ModuleLoader.h"
#include "host/view/ViewRequest.h"
#include "host/view/ViewSite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const LoadedModule module = [] {
    LoadedModule loaded;
    std::string error;
    if (!loaded.Load(ExecutableDirectory() + "Velorn.qdx", error)) {
      std::fprintf(stderr, "fuzz: %s\n", error.c_str());
      std::abort();
    }
    return loaded;
  }();
  static TempFolder folder("velorn-fuzz-view-");
  static ViewSite site(module, RingSettings{}, {}, folder);
  const ViewHttpResponse answer =
      AnswerBytes(std::string_view(reinterpret_cast<const char*>(data), size), site, {"127.0.0.1", 8128});
  if (answer.result_int() < 200 || answer.result_int() > 599 || answer["X-Content-Type-Options"] != "nosniff") {
    std::fprintf(stderr, "fuzz: answer %u without its headers\n", answer.result_int());
    std::abort();
  }
  return 0;
}
