// One execution of a loaded module on a fresh host buffer, and the used
// grid read back from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/Failure.h"
#include "host/mesh/Grid.h"
#include "host/module/ModuleLoader.h"
#include "uCSType/RingSettings.h"

// The settings file's path as the module is given it: in full (the Windows
// profile API would look for a bare file name in the Windows folder), UTF-16.
std::u16string FullPath(const std::string& settingsPath);

// A ShapeBuffer whose every byte starts as fill, the keep mask included
// unless keepMask (257 * 257 bytes) is given, after one execution of the
// settings file at path (UTF-8 on Windows, the name's bytes elsewhere).
std::vector<uint8_t> Execute(const LoadedModule& module, const std::string& settingsPath, uint8_t fill,
                             const std::vector<uint8_t>& keepMask);

// The used grid of an executed buffer. Fails when the grid size is not one
// the module can write.
[[nodiscard]] MaybeFailure ReadGrid(std::span<const uint8_t> buffer, Grid& grid);
