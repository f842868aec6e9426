/* The binary interface between a host and the Velorn module.
 *
 * The host owns a ShapeBuffer record of at least SHAPE_BUFFER_SIZE bytes,
 * little-endian, and passes it to PluginExecKX7 together with a pointer to a
 * variable that points to the settings file's path (NUL-terminated UTF-16).
 * The module writes ResultFlag, RowCount, ColumnCount and the used part of
 * Points, reads KeepMask, and leaves every other byte as the host left it.
 *
 * Plain C (C99 or C++11 and later), so a host in either language can include
 * it. The accessors copy bytes, so the record needs no particular alignment. */
#ifndef VELORN_UCSTYPE_H
#define VELORN_UCSTYPE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "uDbl3D/uDbl3D.h"

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define SHAPE_GRID_SIZE 257

/* The record's layout. Only the named fields belong to the interface; the
 * HostData stretches are the host's own and the module never touches them.
 * Use SHAPE_BUFFER_SIZE, not sizeof, for the record's size: the compiler
 * pads the struct to the alignment of double. */
typedef struct ShapeBuffer {
  uint8_t ResultFlag;          /* set to 1 by every execution */
  uint8_t HostData1[3];
  int32_t RowCount;            /* 33, 65 or 129 */
  int32_t ColumnCount;         /* 33, 17 or 9 */
  uint8_t HostData2[420];
  Dbl3D Points[SHAPE_GRID_SIZE][SHAPE_GRID_SIZE];     /* [row][column] */
  uint8_t HostData3[1651225];
  uint8_t KeepMask[SHAPE_GRID_SIZE][SHAPE_GRID_SIZE]; /* non-zero: keep */
} ShapeBuffer;

#define SHAPE_RESULT_FLAG_OFFSET 0
#define SHAPE_ROW_COUNT_OFFSET 4
#define SHAPE_COLUMN_COUNT_OFFSET 8
#define SHAPE_POINTS_OFFSET 432
#define SHAPE_POINT_ROW_STRIDE 6168
#define SHAPE_KEEP_MASK_OFFSET 3236833
#define SHAPE_BUFFER_SIZE 3302882

#if defined(__cplusplus)
#define VELORN_LAYOUT_ASSERT(condition, what) static_assert(condition, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VELORN_LAYOUT_ASSERT(condition, what) _Static_assert(condition, what)
#else
/* C99: an array of negative size stops the compiler. */
#define VELORN_LAYOUT_NAME(line) VELORN_LAYOUT_NAME2(line)
#define VELORN_LAYOUT_NAME2(line) VelornLayoutCheck##line
#define VELORN_LAYOUT_ASSERT(condition, what) typedef char VELORN_LAYOUT_NAME(__LINE__)[(condition) ? 1 : -1]
#endif
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, ResultFlag) == SHAPE_RESULT_FLAG_OFFSET, "ResultFlag");
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, RowCount) == SHAPE_ROW_COUNT_OFFSET, "RowCount");
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, ColumnCount) == SHAPE_COLUMN_COUNT_OFFSET, "ColumnCount");
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, HostData2) == 12, "host data after the grid size");
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, Points) == SHAPE_POINTS_OFFSET, "Points");
VELORN_LAYOUT_ASSERT(sizeof(((ShapeBuffer*)0)->Points[0]) == SHAPE_POINT_ROW_STRIDE, "a row is 257 points");
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, HostData3) == 1585608, "host data after the grid");
VELORN_LAYOUT_ASSERT(offsetof(ShapeBuffer, KeepMask) == SHAPE_KEEP_MASK_OFFSET, "KeepMask");
VELORN_LAYOUT_ASSERT(SHAPE_KEEP_MASK_OFFSET + sizeof(((ShapeBuffer*)0)->KeepMask) == SHAPE_BUFFER_SIZE,
                     "the record ends with the mask");
#undef VELORN_LAYOUT_ASSERT
#undef VELORN_LAYOUT_NAME
#undef VELORN_LAYOUT_NAME2

/* The byte offsets of Points[i][j] and KeepMask[i][j] in the record. */
static inline size_t ShapePointOffset(int i, int j) {
  return SHAPE_POINTS_OFFSET + (size_t)SHAPE_POINT_ROW_STRIDE * i + sizeof(Dbl3D) * j;
}

static inline size_t ShapeKeepOffset(int i, int j) {
  return SHAPE_KEEP_MASK_OFFSET + (size_t)SHAPE_GRID_SIZE * i + j;
}

/* Points[i][j], i and j from 0 to 256. */
static inline Dbl3D ShapeGetPoint(const void* buffer, int i, int j) {
  Dbl3D p;
  memcpy(&p, (const unsigned char*)buffer + ShapePointOffset(i, j), sizeof p);
  return p;
}

/* Each coordinate is stored on its own, straight from where it was computed. */
static inline void ShapeSetPoint(void* buffer, int i, int j, Dbl3D p) {
  unsigned char* at = (unsigned char*)buffer + ShapePointOffset(i, j);
  memcpy(at, &p.X, sizeof p.X);
  memcpy(at + 8, &p.Y, sizeof p.Y);
  memcpy(at + 16, &p.Z, sizeof p.Z);
}

/* Copies Points[fromI][fromJ] to Points[toI][toJ], all 24 bytes as they are. */
static inline void ShapeCopyPoint(void* buffer, int fromI, int fromJ, int toI, int toJ) {
  unsigned char* bytes = (unsigned char*)buffer;
  memcpy(bytes + ShapePointOffset(toI, toJ), bytes + ShapePointOffset(fromI, fromJ), sizeof(Dbl3D));
}

/* KeepMask[i][j]: zero lets a polygonal section write Points[i][j]. */
static inline uint8_t ShapeGetKeep(const void* buffer, int i, int j) {
  return ((const unsigned char*)buffer)[ShapeKeepOffset(i, j)];
}

/* Whether byte offset lies in the used grid: Points[i][j] with i < rows and
 * j < columns. */
static inline int ShapeOffsetInGrid(size_t offset, int rows, int columns) {
  if (offset < SHAPE_POINTS_OFFSET || rows <= 0 || columns <= 0) return 0;
  const size_t i = (offset - SHAPE_POINTS_OFFSET) / SHAPE_POINT_ROW_STRIDE;
  const size_t j = (offset - SHAPE_POINTS_OFFSET) % SHAPE_POINT_ROW_STRIDE / sizeof(Dbl3D);
  return i < (size_t)rows && i < SHAPE_GRID_SIZE && j < (size_t)columns;
}

static inline uint8_t ShapeGetResultFlag(const void* buffer) {
  return ((const unsigned char*)buffer)[SHAPE_RESULT_FLAG_OFFSET];
}

static inline int32_t ShapeGetRowCount(const void* buffer) {
  int32_t n;
  memcpy(&n, (const unsigned char*)buffer + SHAPE_ROW_COUNT_OFFSET, sizeof n);
  return n;
}

static inline int32_t ShapeGetColumnCount(const void* buffer) {
  int32_t m;
  memcpy(&m, (const unsigned char*)buffer + SHAPE_COLUMN_COUNT_OFFSET, sizeof m);
  return m;
}

/* The module's exports, with the platform's standard calling convention.
 *
 * PluginNameKX7: the display name, "\"Velorn\",9" as NUL-terminated UTF-16,
 * constant and valid while the module is loaded.
 *
 * PluginExecKX7: reads the settings file whose path *pathRef points to
 * and fills buffer, a ShapeBuffer of at least SHAPE_BUFFER_SIZE bytes.
 * - A null buffer does nothing; a null pathRef or *pathRef reads as an empty
 *   path, which names no file (every setting keeps its default).
 * - Executions may overlap: threads of a host may call it at the same time,
 *   each with its own buffer. The module keeps nothing from one call to the
 *   next and has no mutable state.
 * - Floating-point settings are read with the decimal separator of the
 *   user's default locale as it was when the module was loaded: it is fixed
 *   then, and a later change of the locale reaches the module only when it
 *   is loaded again. A host that writes the settings file itself writes
 *   numbers with that separator.
 * - Each execution runs in round-to-nearest with subnormals kept and
 *   exceptions masked, and gives the calling thread its floating-point state
 *   back, status flags included.
 *
 * The module may be loaded and unloaded freely, any number of times: it
 * holds nothing between calls, and unloading leaves nothing behind. (Unload
 * it only when no call into it is running.) */
typedef const char16_t* (*PluginNameKX7Fn)(void);
typedef void (*PluginExecKX7Fn)(const char16_t* const* pathRef, void* buffer);

#define VELORN_DISPLAY_NAME_UNITS 10 /* without the terminating NUL */

const char16_t* PluginNameKX7(void);
void PluginExecKX7(const char16_t* const* pathRef, void* buffer);

#ifdef __cplusplus
}
#endif

#endif
