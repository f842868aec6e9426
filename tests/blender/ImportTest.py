"""velorn run's files as Blender's own importers read them (OBJ, glTF, PLY,
STL): the ring named, smooth where the file's normals are, with texture
coordinates; the OBJ and the GLB lying the same way at the same size; the
PLY one closed piece. Run by tests/blender/import: blender -b
--factory-startup --python ImportTest.py -- --host VELORN --work DIR"""
import argparse
import math
import os
import subprocess
import sys

import bmesh
import bpy
import numpy
from mathutils import Vector

# Debian's Blender 3.4 glTF importer still names numpy.bool, which numpy 1.24
# removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

ARGS = argparse.ArgumentParser()
ARGS.add_argument("--host", required=True)
ARGS.add_argument("--work", required=True)
ARGS = ARGS.parse_args(sys.argv[sys.argv.index("--") + 1:])

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)
    return ok


def imported(operator, path):
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o)
    for m in list(bpy.data.meshes):
        bpy.data.meshes.remove(m)
    for m in list(bpy.data.materials):
        bpy.data.materials.remove(m)
    operator(filepath=path)
    bpy.context.view_layer.update()
    meshes = [o for o in bpy.data.objects if o.type == "MESH"]
    check(len(meshes) == 1, f"{path}: {len(meshes)} mesh objects")
    return meshes[0]


def world_box(o):
    corners = [o.matrix_world @ Vector(c) for c in o.bound_box]
    return [min(c[k] for c in corners) for k in range(3)], [max(c[k] for c in corners) for k in range(3)]


def corner_uvs(o):
    """Each face corner's texture coordinate, face by face in the file's
    order: an image lies on the ring the same way in each format."""
    mesh = o.data
    return [tuple(mesh.uv_layers[0].data[k].uv) for p in mesh.polygons for k in p.loop_indices]


# (settings, crease): a circle, a twisted pentagon, a triangle with sharp edges
CASES = [("", 30), ("Columns=5\nTwsit=1\nAspect rate=1", 30), ("Columns=3\nAspect rate=2", 45)]
for settings, crease in CASES:
    before = len(failures)
    name = settings.replace("\n", ", ") or "defaults"
    ini = os.path.join(ARGS.work, "ring.ini")
    with open(ini, "w") as f:
        f.write("[Setup]\n" + settings + "\n")
    base = os.path.join(ARGS.work, "ring")
    subprocess.run([ARGS.host, "run", ini, "--crease", str(crease)] +
                   [a for ext in ("obj", "glb", "ply", "stl") for a in ("-o", f"{base}.{ext}")],
                   check=True, capture_output=True)

    obj = imported(bpy.ops.wm.obj_import, base + ".obj")
    check(obj.name == "Velorn ring", f"{name}: the OBJ's object is {obj.name!r}")
    mesh = obj.data
    check(all(p.use_smooth for p in mesh.polygons), f"{name}: OBJ faces imported flat")
    check(len(mesh.uv_layers) == 1, f"{name}: OBJ has no texture coordinates")
    vn = [[float(x) for x in line.split()[1:4]] for line in open(base + ".obj") if line.startswith("vn ")]
    corners = [[int(c.split("/")[2]) - 1 for c in line.split()[1:4]] for line in open(base + ".obj")
               if line.startswith("f ")]
    mesh.calc_normals_split()
    worst = 1.0
    for p, face in zip(mesh.polygons, corners):
        for k, loop in enumerate(p.loop_indices):
            n = obj.matrix_world.to_3x3() @ Vector(vn[face[k]])
            worst = min(worst, (obj.matrix_world.to_3x3() @ mesh.loops[loop].normal).dot(n))
    check(worst > math.cos(math.radians(0.1)),
          f"{name}: Blender's OBJ normals drift {math.degrees(math.acos(min(1, worst))):.3f} degrees")
    obj_box = world_box(obj)
    obj_uvs = corner_uvs(obj)

    glb = imported(bpy.ops.import_scene.gltf, base + ".glb")
    glb_box = world_box(glb)
    for k in range(3):
        for side in (0, 1):
            a, b = obj_box[side][k], 1000 * glb_box[side][k]
            check(abs(a - b) <= 1e-4 * max(1, abs(a)), f"{name}: OBJ box {obj_box} and GLB box x 1000 {glb_box}")
    size = [obj_box[1][k] - obj_box[0][k] for k in range(3)]
    check(size[2] < size[0] and size[2] < size[1], f"{name}: the OBJ does not lie flat in Blender: {size}")
    check(len(glb.data.uv_layers) == 1, f"{name}: GLB has no texture coordinates")
    glb_uvs = corner_uvs(glb)
    check(len(glb_uvs) == len(obj_uvs) and
          max(abs(a - b) for p, q in zip(glb_uvs, obj_uvs) for a, b in zip(p, q)) < 1e-6,
          f"{name}: the GLB's texture coordinates differ from the OBJ's")
    check(glb.active_material is not None and glb.active_material.name == "Velorn gold",
          f"{name}: GLB material {glb.active_material and glb.active_material.name!r}")

    ply = imported(bpy.ops.import_mesh.ply, base + ".ply")
    bm = bmesh.new()
    bm.from_mesh(ply.data)
    open_edges = sum(1 for e in bm.edges if len(e.link_faces) != 2)
    parts = 0
    seen = set()
    for f in bm.faces:
        if f.index in seen:
            continue
        parts += 1
        stack = [f]
        seen.add(f.index)
        while stack:
            g = stack.pop()
            for e in g.edges:
                for h in e.link_faces:
                    if h.index not in seen:
                        seen.add(h.index)
                        stack.append(h)
    check(open_edges == 0 and parts == 1, f"{name}: PLY in {parts} parts with {open_edges} open edges")
    bm.free()

    stl = imported(bpy.ops.import_mesh.stl, base + ".stl")
    stl_box = world_box(stl)
    check(all(abs(stl_box[s][k] - obj_box[s][k]) <= 1e-4 for s in (0, 1) for k in range(3)),
          f"{name}: the STL (Z up) and the OBJ (Y up) stand differently in Blender: {stl_box} {obj_box}")
    if len(failures) == before:
        print(f"{name}: read as written")

print("all files read as written" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
