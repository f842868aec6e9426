// A picture of the mesh as a person would want to see it: an orthographic,
// z-buffered, shaded view from three quarters above, fitted to a square
// frame with a margin, supersampled for smooth edges, on a light background.
// Shaded with the mesh's own normals, so its crease angle shows as in its files.
#pragma once

#include <string>
#include <string_view>

#include "host/mesh/Mesh.h"

// The widths and heights a preview can have (it is square), and its size
// unless one is asked for.
constexpr int MinPreviewSize = 16;
constexpr int MaxPreviewSize = 8192;
constexpr int DefaultPreviewSize = 512;

// The picture's file: its extension, which names its option on the command
// line too.
constexpr std::string_view PreviewExtension = "png";

// The PNG file's bytes, size by size pixels.
std::string PreviewPng(const Mesh& mesh, int size);
