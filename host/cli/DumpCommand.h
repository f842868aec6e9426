// velorn dump: the whole host buffer after one execution, byte for byte.
#pragma once

#include <string>

struct DumpRequest {
  std::string ModulePath;
  std::string SettingsPath;
  int Fill = 0;               // every buffer byte starts as this
  std::string KeepMaskPath;   // 257 by 257 keep-mask bytes, or empty
  std::string Output;         // "-" standard output
};

// Throws a Failure.
void DumpCommand(const DumpRequest& request);
