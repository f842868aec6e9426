#include "host/module/Execution.h"

#include <cstring>
#include <filesystem>

#include "settings/Utf16.h"

std::u16string FullPath(const std::string& settingsPath) {
  if (settingsPath.empty()) return u"";
#ifdef _WIN32
  const std::filesystem::path given(std::u8string(settingsPath.begin(), settingsPath.end()));
  const std::u8string absolute = std::filesystem::absolute(given).u8string();
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(absolute.data()), absolute.size()));
#else
  // A name's bytes need not be UTF-8: every byte reaches the module.
  return Utf16FromPathBytes(std::filesystem::absolute(settingsPath).native());
#endif
}

std::vector<uint8_t> Execute(const LoadedModule& module, const std::string& settingsPath, uint8_t fill,
                             const std::vector<uint8_t>& keepMask) {
  std::vector<uint8_t> buffer(SHAPE_BUFFER_SIZE, fill);
  if (!keepMask.empty()) std::memcpy(buffer.data() + SHAPE_KEEP_MASK_OFFSET, keepMask.data(), keepMask.size());
  const std::u16string path = FullPath(settingsPath);
  const char16_t* pathRef = path.c_str();
  module.Exec(&pathRef, buffer.data());
  return buffer;
}

bool ReadGrid(std::span<const uint8_t> buffer, Grid& grid, std::string& error) {
  grid.RowCount = ShapeGetRowCount(buffer.data());
  grid.ColumnCount = ShapeGetColumnCount(buffer.data());
  if (grid.RowCount < 2 || grid.RowCount > SHAPE_GRID_SIZE || grid.ColumnCount < 2 ||
      grid.ColumnCount > SHAPE_GRID_SIZE) {
    error = "the module wrote an impossible grid size " + std::to_string(grid.RowCount) + " by " +
            std::to_string(grid.ColumnCount);
    return false;
  }
  grid.Points.resize(static_cast<size_t>(grid.RowCount) * grid.ColumnCount);
  for (int i = 0; i < grid.RowCount; ++i)
    for (int j = 0; j < grid.ColumnCount; ++j)
      grid.Points[static_cast<size_t>(i) * grid.ColumnCount + j] = ShapeGetPoint(buffer.data(), i, j);
  return true;
}
