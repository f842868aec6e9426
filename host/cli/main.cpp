// velorn: the test host. Loads a Velorn module as a host application does,
// runs it on a settings file and turns the result into files and pictures.
// The command line is CommandLine.cpp.
#include <string>
#include <vector>

#include "host/cli/CommandLine.h"
#include "host/common/Utf16Text.h"

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  for (int k = 0; k < argc; ++k) args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[k])));
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  return VelornMain(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return VelornMain(argc, argv); }
#endif
