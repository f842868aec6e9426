// What `velorn view` answers, apart from the network: the page and its
// scripts, and for the settings a query names, the settings file, the
// meshes and a summary, each from one execution of the loaded module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/module/Execution.h"
#include "host/module/ModuleLoader.h"
#include "uCSType/RingSettings.h"

struct ViewResponse {
  int Status = 200;
  std::string ContentType;
  std::string Body;
  std::string FileName;  // set for a download: the name to save it as
  bool Cacheable = false;
};

class ViewSite {
 public:
  // Executions write their settings files into folder, which the caller
  // owns; start holds the settings a query overlays, startProblems what
  // velorn check found wrong in the file they came from.
  ViewSite(const LoadedModule& module, const RingSettings& start, std::vector<std::string> startProblems,
           std::filesystem::path folder);

  // The answer to a GET of target, the path and query of the request line.
  ViewResponse Get(std::string_view target);

 private:
  // One execution for the settings; one at a time, whatever thread calls.
  // With findings, also what velorn check says about their settings file.
  Grid Execute(const RingSettings& settings, std::vector<std::string>* findings = nullptr);
  std::string Summary(const RingSettings& settings);

  const LoadedModule& Module;
  const RingSettings Start;
  const std::vector<std::string> StartProblems;
  const std::filesystem::path Folder;
  std::mutex Executing;
  uint64_t Executions = 0;
};
