// velorn run: one execution of the module, exported as meshes and a preview
// picture, or summed up when nothing is to be written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/mesh/MeshFormats.h"

// Millimetres per unit of the module's points, unless a scale is given.
constexpr double DefaultScale = 1;

struct RunRequest {
  std::string ModulePath;
  std::string SettingsPath;
  std::vector<std::string> Outputs;  // each by its extension; "-" standard output
  std::string Format;                // the format of "-", by its extension
  std::string Png;                   // a preview picture, or empty
  std::optional<int> Size;           // the preview's width and height
  std::optional<double> Crease;      // degrees: sharper edges keep their own normals
  std::optional<UpAxis> Up;          // of the formats that let it be chosen; else each its own
  std::optional<double> Scale;       // millimetres per unit of the module's points
};

// Throws a Failure (a usage failure for a request that makes no sense).
void RunCommand(const RunRequest& request);
