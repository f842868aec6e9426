// The summary of a view that the page shows: the settings, the grid and the
// mesh's size, what velorn check and the mesh checks find, the keys with
// their kinds, defaults and help, and the formats of the downloads. The same
// text whichever module made the grid: the one `velorn view` loaded, or the
// WebAssembly build in the page.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host/mesh/Grid.h"
#include "host/setup/SettingsCheck.h"
#include "uCSType/RingSettings.h"

// A settings file opened in the page is read from a body of at most this.
constexpr size_t MaxOpenedFileBytes = 64 * 1024;

// Why a file of this many bytes is not opened, and why one that is no
// settings file (findings.NotSettingsFile) is not.
std::string OpenedFileTooLong(size_t size);
std::string NotSettingsFileText(const SettingsFindings& findings);

// The downloads the viewer serves, by path, and the names they are saved
// as: the settings file, and a mesh per format (these and its extension).
inline constexpr std::string_view SettingsFilePath = "/settings.ini";
inline constexpr std::string_view SettingsFileName = "settings.ini";
inline constexpr std::string_view SettingsFileMediaType = "application/octet-stream";
inline constexpr std::string_view MeshPath = "/mesh.";
inline constexpr std::string_view MeshFileStem = "velorn.";

// What velorn check says about a settings file: values that are easy to
// misread, and anything the module would pass over.
std::vector<std::string> FindingsOf(const SettingsFindings& findings);

// The eight settings by key, as the file spells them: numbers, and 0 or 1
// for a boolean.
nlohmann::json SettingsJson(const RingSettings& settings);

struct ViewFacts {
  std::string Module;                 // the module's name, as it gives it
  std::string DrawnBy;                // which build of it made the grid: "WebAssembly", or the native file
  const RingSettings& Settings;       // those the grid was made from
  const Grid& Points;                 // the module's grid
  std::vector<std::string> Findings;  // notes on how the settings were had, then what check found
  std::vector<std::string> Last;      // findings after the mesh's own
  char16_t DecimalSeparator;          // the one the module reads the settings file with
};

// The summary as JSON text (UTF-8; text of the file's own that is not is
// replaced).
std::string ViewSummary(const ViewFacts& facts);
