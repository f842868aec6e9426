/* The test host's own meshes, settings files and checks for a program that
 * loads them at run time (the Blender add-on, through ctypes): VelornMesh.so
 * on Linux, VelornMesh.dll on Windows. Strings are UTF-8 and NUL-terminated.
 * Paths are as the test host takes them: UTF-8 on Windows, the name's bytes
 * elsewhere. */
#ifndef VELORN_MESH_LIBRARY_H
#define VELORN_MESH_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(VELORN_MESH_BUILDING)
#define VELORN_MESH_API __declspec(dllexport)
#elif defined(_WIN32)
#define VELORN_MESH_API __declspec(dllimport)
#else
#define VELORN_MESH_API __attribute__((visibility("default")))
#endif

/* What a caller builds its interface from, as JSON, constant:
 *   "version": the project's version;
 *   "layout": ShapeBuffer's size and offsets ("BufferSize", "ResultFlagOffset",
 *     "RowCountOffset", "ColumnCountOffset", "PointsOffset", "PointRowStride", "PointSize",
 *     "GridSize");
 *   "settings": the keys in the module's order, each with "key" (as the file
 *     spells it), "kind" ("integer", "number" or "boolean"), "default", and
 *     "min" and "max" (what the module reads: 32-bit integers, any finite
 *     number), "help" (the command line's); the aspect rate and the columns with "choices", the values that
 *     name a grid ("value", "rows", "columns") or a section ("value",
 *     "sides", 0 for the circle); "label" and "sentence", what a user
 *     interface shows (a label, and a sentence without its full stop);
 *     "polygonOnly" for a setting that changes only a polygonal section;
 *   "creaseAngle": "default", "min" and "max" in degrees. */
VELORN_MESH_API const char* VelornMeshDescription(void);

/* The decimal separator the module reads numbers with when loaded now, in
 * this process (one UTF-16 unit). */
VELORN_MESH_API uint16_t VelornMeshDecimalSeparator(void);

/* The bytes of a settings file as the test host writes it, for the values
 * of a JSON object keyed by the file's key names (keys left out keep their
 * defaults), with the given decimal separator. Returns the length, or -1
 * with a message in *text for values that are not valid JSON of the right
 * kinds. *text lives until VelornMeshFreeText. */
VELORN_MESH_API int64_t VelornMeshSettingsFile(const char* valuesJson, uint16_t separator, const char** text);
VELORN_MESH_API void VelornMeshFreeText(const char* text);

/* The mesh `velorn run` writes for an execution of the settings file at
 * settingsPath, read from the ShapeBuffer the execution filled (shapeBuffer:
 * the layout's BufferSize bytes), with the points times scale as `velorn run
 * --scale` takes them: welded vertices, faces counter-clockwise seen from
 * outside, normals kept apart at creases sharper than creaseAngle (degrees),
 * texture coordinates (u along the ring, v around the section, each 0 to 1
 * across the seams). Every array is ready for a program that holds 32-bit
 * floats, per vertex or per face corner. The mesh is refused, with Error set
 * and the arrays empty, where `velorn run` refuses its OBJ file. Findings:
 * what `velorn check` says is wrong with the settings file and what makes the
 * mesh unfit, one line each, sizes in the units of the scaled points, but
 * for whether the tube passes through itself: Crossings, looked for only when
 * findCrossings is not 0 (it takes longer than everything else). */
typedef struct VelornMeshResult {
  const char* Error;           /* null, or why there is no mesh, one line */
  int32_t RowCount;            /* the module's grid */
  int32_t ColumnCount;
  int32_t VertexCount;
  const float* Vertices;       /* 3 per vertex */
  int32_t FaceCount;
  const int32_t* Faces;        /* 3 vertex indices per face */
  const float* CornerNormals;  /* 3 per face corner, unit length */
  const float* VertexNormals;  /* 3 per vertex where every vertex has one normal (no crease), else null */
  int32_t EdgeCount;
  const int32_t* Edges;        /* 2 vertex indices per edge, each edge of the faces once */
  const int32_t* CornerEdges;  /* per face corner, the edge to the face's next corner */
  const float* CornerUvs;      /* 2 per face corner: u and v */
  int32_t Flat;                /* 1: each corner has its face's own normal (a crease angle of 0) */
  double Extent[3];            /* the sides of the bounding box, X, Y and Z */
  const char* Findings;        /* lines ending in "\n", or "" */
  const char* Crossings;       /* whether the tube passes through itself: one line, or "" */
} VelornMeshResult;

VELORN_MESH_API VelornMeshResult* VelornMeshBuild(const char* settingsPath, const void* shapeBuffer, double scale,
                                                  double creaseAngle, int32_t findCrossings);
VELORN_MESH_API void VelornMeshFree(VelornMeshResult* result);

#ifdef __cplusplus
}
#endif

#endif
