// What `velorn view` answers, apart from the network: the page and its
// scripts, and for the settings a query names, the settings file, the
// meshes and a summary, each from one execution of the loaded module.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/files/TempFolder.h"
#include "host/module/Execution.h"
#include "host/module/ModuleLoader.h"
#include "host/view/ViewSummary.h"
#include "uCSType/RingSettings.h"

struct ViewResponse {
  int Status = 200;
  std::string ContentType;
  std::string Body;
  std::string FileName;  // set for a download: the name to save it as
  bool Cacheable = false;  // the same for every request: may be kept if checked again
  std::string ContentEncoding;  // "gzip" for a file sent compressed, else ""
};

// The answer to a request that gets no file: its status and why, as one
// line of plain text (what is no text escaped, as people's text shows it).
// Every refusal and error of the viewer is made here.
ViewResponse ErrorResponse(int status, const std::string& message);

class ViewSite {
 public:
  // Executions write their settings files into folder, which the caller
  // owns, and remove them; start holds the settings a query overlays, startProblems what
  // velorn check found wrong in the file they came from.
  ViewSite(const LoadedModule& module, const RingSettings& start, std::vector<std::string> startProblems,
           TempFolder& folder);

  // The answer to a GET of target, the path and query of the request line.
  // A page file the build compressed is sent so where the browser takes gzip.
  ViewResponse Get(std::string_view target, bool acceptsGzip = false);

  // The answer to a POST of body to target: "/open.json" reads the body as a
  // settings file, with the module's reader. contentType is the request's.
  ViewResponse Post(std::string_view target, std::string_view contentType, std::string_view body);

  // The paths Post answers, and all of them as a person reads them
  // ("/open.json").
  static bool Posted(std::string_view path);
  static std::string PostedPaths();

  // How many times the module has run.
  uint64_t ModuleExecutions();

 private:
  struct Outcome {
    Grid Points;
    std::vector<std::string> Findings;  // what velorn check says about the settings file
  };
  // One execution for the settings, unless one of the last few had the same
  // settings (a page asks for the summary and the mesh of each change); one
  // at a time, whatever thread calls.
  std::shared_ptr<const Outcome> Execute(const RingSettings& settings);
  // The summary of the settings; notes come first among the findings, and
  // what check found in the starting file last where the settings are the
  // starting file's with a query on top (not a file opened in the page).
  std::string Summary(const RingSettings& settings, const std::vector<std::string>& notes, bool fromStart);

  const LoadedModule& Module;
  const RingSettings Start;
  const std::vector<std::string> StartProblems;
  TempFolder& Folder;
  std::mutex Executing;
  uint64_t Executions = 0;
  std::deque<std::pair<std::string, std::shared_ptr<const Outcome>>> Recent;  // by QueryOf, newest first
};
