// Fuzzes the viewer's request handling as a connection drives it: arbitrary
// bytes through Beast's parser with the viewer's limits, then the site's
// routes with the module behind them. Every input gets an answer, no
// exception escapes, and every answer carries the guarding headers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string_view>

#include "host/files/TempFolder.h"
#include "host/module/ModuleLoader.h"
#include "host/view/ViewRequest.h"
#include "host/view/ViewSite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The module's own exports, built in, as the host calls them once loaded.
  static const LoadedModule module = [] {
    LoadedModule built;
    built.Name = PluginNameKX7;
    built.Exec = PluginExecKX7;
    return built;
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
