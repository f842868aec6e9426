"""The Blender add-on in the real Blender: installs the zip, adds rings for a
table of settings and compares each with the OBJ `velorn run` writes for the
same settings file, checks the mesh is closed with positive volume, the
custom properties, the findings in the report line, the preferences' module
path, edit mode, and renders a picture (Workbench). With --redo (Blender with
a window), the redo panel's path: the last operator's properties changed and
run again; the picture is then a screenshot of the panel.

  blender -b --factory-startup --python-exit-code 1 --python AddonTest.py -- \
      --zip ZIP --host VELORN --work DIR [--module QDX] [--picture PNG] [--only NAME...] [--redo]
"""

import argparse
import array
import ctypes
import math
import os
import re
import shutil
import subprocess
import sys
import traceback

import bmesh
import bpy

ADDON = "velorn_ring"
OBJECT_NAME = "Velorn Ring"


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--module")
    parser.add_argument("--picture")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--redo", action="store_true")
    return parser.parse_args(sys.argv[sys.argv.index("--") + 1 :])


ARGS = arguments()

# The table: every grid, the circle and 3 to 8 sides, twist, points spread
# along the sides, numbers with a fraction, the crease angle's ends, a scale.
CASES = [
    ("defaults", {}, {}),
    ("circle-65x17", {"Aspect rate": 1}, {}),
    ("circle-129x9", {"Aspect rate": 2, "Type": 2, "Count": 3}, {}),
    ("sides-3", {"Columns": 3}, {}),
    ("sides-4", {"Columns": 4, "Aspect rate": 1}, {}),
    ("sides-5", {"Columns": 5, "Aspect rate": 2}, {}),
    ("sides-6", {"Columns": 6}, {}),
    ("sides-7", {"Columns": 7, "Aspect rate": 1, "Type": 1}, {}),
    ("sides-8", {"Columns": 8, "Aspect rate": 2}, {}),
    ("twist", {"Columns": 5, "Aspect rate": 1, "Twsit": 2}, {}),
    ("twist-back", {"Columns": 4, "Aspect rate": 2, "Twsit": -3, "Type": 1}, {}),
    ("spread", {"Columns": 6, "Crystallized": False}, {}),
    ("spread-twist", {"Columns": 3, "Aspect rate": 1, "Crystallized": False, "Twsit": 1}, {}),
    ("fractions", {"R1": 30.5, "R2": 12.25, "Type": 1, "Count": 3}, {}),
    ("tenths", {"R1": 0.1, "R2": 7.3, "Columns": 4}, {}),
    ("flat-faces", {"Columns": 5, "Aspect rate": 1}, {"crease": 0}),
    ("all-smooth", {"Columns": 5}, {"crease": 180}),
    ("scaled", {"Columns": 7, "Twsit": 1}, {"scale": 2.5}),
]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}", flush=True)
    return condition


# --- the test host ---------------------------------------------------------

def setting_options():
    """Key -> option of `velorn settings`, from its help."""
    text = subprocess.run([ARGS.host, "settings", "--help"], capture_output=True, text=True, check=True).stdout
    return {m.group(2): m.group(1) for m in re.finditer(r"^\s+(--[\w-]+) \S+ .*\(writes \"([^\"]+)\"", text, re.M)}


OPTIONS = setting_options()


def write_settings(values, path):
    command = [ARGS.host, "settings", "-o", path]
    for key, value in values.items():
        command += [OPTIONS[key], str(int(value)) if isinstance(value, bool) else str(value)]
    subprocess.run(command, check=True)


def host_mesh(name, values, crease, scale=None):
    """velorn run's OBJ: vertices, faces (0-based), per-corner normals, and its
    warnings."""
    settings = os.path.join(ARGS.work, name + ".ini")
    obj = os.path.join(ARGS.work, name + ".obj")
    write_settings(values, settings)
    # In the module's frame (Z up), which is Blender's.
    scaled = ["--scale", repr(scale)] if scale is not None else []
    run = subprocess.run([ARGS.host, "run", settings, "-o", obj, "--up", "z", "--crease", repr(crease)] + scaled,
                         capture_output=True, text=True)
    warnings = [line[len("velorn: warning: "):] for line in run.stderr.splitlines()
                if line.startswith("velorn: warning: ")]
    if run.returncode != 0:
        # "velorn: output FILE: CAUSE"
        return None, warnings + [run.stderr.strip().split(obj + ": ", 1)[-1]]
    vertices, normals, faces, corner_normals = [], [], [], []
    with open(obj) as file:
        for line in file:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "v":
                vertices.append([float(x) for x in fields[1:4]])
            elif fields[0] == "vn":
                normals.append([float(x) for x in fields[1:4]])
            elif fields[0] == "f":
                corners = [c.split("/") for c in fields[1:]]
                faces.append([int(c[0]) - 1 for c in corners])
                corner_normals.append([normals[int(c[2]) - 1] for c in corners])
    return {"vertices": vertices, "faces": faces, "normals": [n for face in corner_normals for n in face]}, warnings


# --- Blender ---------------------------------------------------------------

def install():
    bpy.ops.preferences.addon_install(filepath=ARGS.zip, overwrite=True)
    bpy.ops.preferences.addon_enable(module=ADDON)
    check(ADDON in bpy.context.preferences.addons, "the add-on is enabled")
    import velorn_ring

    return velorn_ring


def clear_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    for mesh in list(bpy.data.meshes):
        bpy.data.meshes.remove(mesh)


def operator_arguments(values, options):
    from velorn_ring import operator

    kwargs = {}
    for key, value in values.items():
        kwargs[operator.identifier(key)] = str(value) if key in ("Aspect rate", "Columns") else value
    if "crease" in options:
        kwargs["crease_angle"] = math.radians(options["crease"])
    if "scale" in options:
        kwargs["scale"] = options["scale"]
    return kwargs


class Reports:
    """The operator's report lines, as Blender prints them in the
    background: standard output is caught around each call."""

    PATTERN = re.compile(r"^(Info|Warning|Error): (Velorn Ring: .*)$", re.M)
    KINDS = {"Info": "INFO", "Warning": "WARNING", "Error": "ERROR"}

    def __init__(self):
        self.lines = []
        self.libc = ctypes.CDLL(None)

    def call(self, function):
        path = os.path.join(ARGS.work, "stdout.txt")
        sys.stdout.flush()
        self.libc.fflush(None)
        saved = os.dup(1)
        with open(path, "w+b") as file:
            os.dup2(file.fileno(), 1)
            try:
                return function()
            finally:
                sys.stdout.flush()
                self.libc.fflush(None)
                os.dup2(saved, 1)
                os.close(saved)
                file.seek(0)
                text = file.read().decode("utf-8", "replace")
                sys.stdout.write(text)
                self.lines = [({self.KINDS[m.group(1)]}, m.group(2)) for m in self.PATTERN.finditer(text)]


def blender_mesh(obj):
    """Vertices (float32, as Blender holds them), faces, and each face
    corner's normal and texture coordinates."""
    mesh = obj.data
    vertices = array.array("f", bytes(12 * len(mesh.vertices)))
    mesh.vertices.foreach_get("co", vertices)
    loops = array.array("i", bytes(4 * len(mesh.loops)))
    mesh.loops.foreach_get("vertex_index", loops)
    totals = array.array("i", bytes(4 * len(mesh.polygons)))
    mesh.polygons.foreach_get("loop_total", totals)
    mesh.calc_normals_split()
    normals = array.array("f", bytes(12 * len(mesh.loops)))
    mesh.loops.foreach_get("normal", normals)
    uvs = array.array("f", bytes(8 * len(mesh.loops)))
    mesh.uv_layers.active.data.foreach_get("uv", uvs)
    return {"vertices": [list(vertices[i : i + 3]) for i in range(0, len(vertices), 3)],
            "faces": [list(loops[i : i + 3]) for i in range(0, len(loops), 3)], "totals": list(totals),
            "normals": [normals[i : i + 3] for i in range(0, len(normals), 3)],
            "uvs": [[uvs[k : k + 2] for k in range(i, i + 6, 2)] for i in range(0, len(uvs), 6)]}


def compare(name, obj, expected, scale, rows, columns):
    got = blender_mesh(obj)
    v_expected = array.array("f", [c * scale for v in expected["vertices"] for c in v])
    v_expected = [list(v_expected[i : i + 3]) for i in range(0, len(v_expected), 3)]
    if not check(len(got["vertices"]) == len(v_expected),
                 f"{name}: {len(got['vertices'])} vertices, velorn run has {len(v_expected)}"):
        return
    differing = [k for k, (a, b) in enumerate(zip(got["vertices"], v_expected)) if a != b]
    check(not differing, f"{name}: {len(differing)} vertices differ from the float32 rounding of velorn run's, "
                         f"the first {differing[:1]}")
    check(all(t == 3 for t in got["totals"]), f"{name}: every face a triangle")
    if not check(len(got["faces"]) == len(expected["faces"]),
                 f"{name}: {len(got['faces'])} faces, velorn run has {len(expected['faces'])}"):
        return
    check(got["faces"] == expected["faces"], f"{name}: faces or their winding differ from velorn run's")
    # Blender stores custom normals in a compact form: close, not equal.
    dots = [sum(a * b for a, b in zip(n, m)) for n, m in zip(got["normals"], expected["normals"])]
    check(min(dots) > 0.9999, f"{name}: a corner's normal differs from velorn run's (cosine {min(dots)})")
    coordinates = [c for face in got["uvs"] for corner in face for c in corner]
    check(min(coordinates) == 0 and max(coordinates) == 1, f"{name}: texture coordinates run 0 to 1")
    steps = (1 / (rows - 1), 1 / (columns - 1))
    for axis in (0, 1):
        spans = [max(c[axis] for c in face) - min(c[axis] for c in face) for face in got["uvs"]]
        check(max(spans) <= steps[axis] * (1 + 1e-6), f"{name}: a face's texture coordinates span more than a grid step")
        check(min(spans) > 0, f"{name}: a face without extent in {'uv'[axis]}")


def closed_with_volume(name, obj):
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    try:
        check(all(e.is_manifold for e in bm.edges), f"{name}: not manifold")
        check(bm.calc_volume(signed=True) > 0, f"{name}: volume {bm.calc_volume(signed=True)} is not positive")
    finally:
        bm.free()


def add_ring(values, options, reports=None):
    clear_scene()
    kwargs = operator_arguments(values, options)
    call = lambda: bpy.ops.mesh.velorn_ring_add(**kwargs)
    result = reports.call(call) if reports is not None else call()
    objects = [o for o in bpy.data.objects]
    check(result == {"FINISHED"} and len(objects) == 1, f"the operator added one object ({result}, {len(objects)})")
    return objects[0]


def grid_of(reports):
    """Rows and columns, as the last report line names them."""
    found = re.search(r"(\d+) × (\d+) grid", reports.lines[-1][1]) if reports.lines else None
    return (int(found.group(1)), int(found.group(2))) if found else None


def test_table(reports):
    for name, values, options in CASES:
        if ARGS.only and name not in ARGS.only:
            continue
        print(f"case {name}", flush=True)
        crease = options.get("crease", 30)
        expected, warnings = host_mesh(name, values, crease)
        check(expected is not None and not warnings, f"{name}: velorn run: {warnings}")
        obj = add_ring(values, options, reports)
        check(obj.name == OBJECT_NAME, f"{name}: the object is named {obj.name!r}")
        for key, value in values.items():
            check(key in obj and obj[key] == value, f"{name}: custom property {key} is {obj.get(key)!r}, not {value!r}")
        grid = grid_of(reports)
        check(grid is not None and reports.lines[-1][0] == {"INFO"}, f"{name}: report {reports.lines}")
        if expected is None or grid is None:
            continue
        compare(name, obj, expected, options.get("scale", 1.0), *grid)
        closed_with_volume(name, obj)


def test_findings(reports):
    """What velorn run warns of is in the report line, a warning. What it says
    of its OBJ file's 32-bit readers it says of Blender, which holds 32-bit
    floats too."""
    for name, values in [("flat", {"Type": -1}), ("crossing", {"R2": 60})]:
        if ARGS.only and name not in ARGS.only:
            continue
        _, warnings = host_mesh(name, values, 30)
        check(warnings, f"{name}: velorn run warns")
        add_ring(values, {}, reports)
        said = [re.sub(r"^output .*?\.obj: ", "", w).split(" (most programs")[0] for w in warnings]
        check(len(reports.lines) == 1 and reports.lines[0][0] == {"WARNING"}
              and reports.lines[0][1].startswith("Velorn Ring: ")
              and all(s in reports.lines[0][1] for s in said),
              f"{name}: report {reports.lines}, velorn run warns {warnings}")


def one_line_refusal(name, call, expected=None):
    """call is refused: a RuntimeError whose message is Blender's one report
    line (no traceback), naming expected; and no object is added."""
    clear_scene()
    try:
        result = call()
        check(False, f"{name}: refused, not {result}")
        return
    except RuntimeError as error:
        message = str(error).strip()
    lines = message.splitlines()
    check(len(lines) == 1 and lines[0].startswith("Error: Velorn Ring: ") and "Traceback" not in message,
          f"{name}: one line: {message!r}")
    check(expected is None or expected in message, f"{name}: {message!r} says {expected!r}")
    check(len(bpy.data.objects) == 0, f"{name}: no object")


def test_refusals():
    """Every value the panel accepts runs or is refused in one line: what
    velorn run refuses with its words, the fields' own ends."""
    if ARGS.only and "refusals" not in ARGS.only:
        return
    from velorn_ring import operator

    for name, values in [("no-thickness", {"R2": 0}), ("no-length", {"Type": -1, "R1": 0})]:
        expected, said = host_mesh(name, values, 30)
        check(expected is None and said, f"{name}: velorn run refuses: {said}")
        one_line_refusal(name, lambda: bpy.ops.mesh.velorn_ring_add(**operator_arguments(values, {})), said[-1])
    top = operator.FLOAT32_MAX
    for name, kwargs in [("r1-max", {"r1": top}), ("r2-max", {"r2": top}), ("r1-min", {"r1": -top}),
                         ("r2-max-scaled", {"r2": top, "scale": top}), ("scale-max", {"scale": top}),
                         ("all-max", {"r1": top, "r2": top, "type": 2**31 - 1, "count": -2**31, "twsit": 2**31 - 1})]:
        clear_scene()
        try:
            result = bpy.ops.mesh.velorn_ring_add(**kwargs)
            check(result == {"FINISHED"} and len(bpy.data.objects) == 1, f"{name}: {result}")
        except RuntimeError as error:
            check(len(str(error).strip().splitlines()) == 1 and "Traceback" not in str(error),
                  f"{name}: refused in one line: {error}")
            check(len(bpy.data.objects) == 0, f"{name}: no object")


def test_words():
    """Labels in plain words from the settings table, tooltips that name the
    settings file's key, and the settings a circle ignores inactive."""
    if ARGS.only and "words" not in ARGS.only:
        return
    from velorn_ring import addon_state, operator

    settings = addon_state.libraries().mesh.description["settings"]
    properties = bpy.ops.mesh.velorn_ring_add.get_rna_type().properties
    labels = {}
    for setting in settings:
        prop = properties[operator.identifier(setting["key"])]
        labels[setting["key"]] = prop.name
        check(prop.name == setting["label"], f"{setting['key']}: label {prop.name!r}")
        check(prop.description.startswith(setting["sentence"]) and setting["key"] in prop.description,
              f"{setting['key']}: tooltip {prop.description!r}")
    check(labels["Twsit"] == "Twist" and labels["Aspect rate"] == "Grid" and labels["Columns"] == "Section",
          f"labels {labels}")
    check(properties["r1"].description.endswith("in 1/128 of the ring's size. In the settings file: R1"),
          f"R1's tooltip {properties['r1'].description!r}")

    class Row:
        def __init__(self, rows):
            self.active = True
            rows.append(self)

        def prop(self, data, name):
            self.name = name

    class Layout:
        def __init__(self):
            self.rows = []

        def row(self):
            return Row(self.rows)

        def separator(self):
            pass

        def prop(self, data, name):
            pass

    class Properties:
        pass

    for columns, inactive in [("0", {"twsit", "crystallized"}), ("5", set())]:
        props = Properties()
        props.columns = columns
        layout = Layout()
        operator.draw_settings(layout, props, settings)
        check({r.name for r in layout.rows if not r.active} == inactive,
              f"columns {columns}: inactive {[r.name for r in layout.rows if not r.active]}")
    obj = add_ring({"Columns": 4}, {})
    check(obj.id_properties_ui("Twsit").as_dict()["description"] == properties["twsit"].description,
          "the custom property keeps the key, with the tooltip")


def test_flat_and_scaled(reports):
    """Crease 0 shades every face flat; the report's sizes are the scaled
    ring's, in scene units; at a huge ring and scale the faces turn as velorn
    run --scale turns them."""
    if ARGS.only and "flat-scaled" not in ARGS.only:
        return
    obj = add_ring({"Columns": 5}, {"crease": 0}, reports)
    mesh = obj.data
    mesh.calc_normals_split()
    check(not any(p.use_smooth for p in mesh.polygons), "crease 0: every face flat")
    angles = [math.degrees(mesh.loops[i].normal.angle(p.normal, 0)) for p in mesh.polygons for i in p.loop_indices]
    check(max(angles) < 1e-3, f"crease 0: a corner {max(angles)} degrees off its face's normal")
    sizes = {}
    for scale in (1.0, 2.5):
        obj = add_ring({}, {"scale": scale}, reports)
        line = reports.lines[-1][1]
        units = bpy.context.scene.unit_settings
        found = line.split(" triangles, ")[-1].split(" × ")
        if check(len(found) == 3, f"scale {scale}: three sizes in {line!r}"):
            sizes[scale] = [bpy.utils.units.to_value(units.system, "LENGTH", f) for f in found]
            check(all(abs(a - b) <= 0.005 * b for a, b in zip(sizes[scale], obj.dimensions)),
                  f"scale {scale}: {sizes[scale]} are the object's dimensions {tuple(obj.dimensions)}")
    if len(sizes) == 2:
        check(abs(sizes[2.5][0] - 2.5 * sizes[1.0][0]) <= 0.01 * sizes[2.5][0], f"sizes scale: {sizes}")
    values = {"R1": 1e36}
    expected, warnings = host_mesh("huge-scaled", values, 30, scale=100.0)
    obj = add_ring(values, {"scale": 100.0}, reports)
    if check(expected is not None, f"huge-scaled: velorn run: {warnings}"):
        got = blender_mesh(obj)
        check(got["faces"] == expected["faces"], "huge-scaled: faces wound as velorn run --scale 100 winds them")


def test_edit():
    """The edit operator reads the custom properties back and replaces the
    mesh in place: the object, its transform, materials and modifiers stay."""
    if ARGS.only and "edit" not in ARGS.only:
        return
    obj = add_ring({"Columns": 5}, {})
    material = bpy.data.materials.new("Gold")
    obj.data.materials.append(material)
    obj.modifiers.new("Smooth", "SUBSURF")
    obj.location, obj.rotation_euler, obj.scale = (1, 2, 3), (0.5, 0, 0), (2, 2, 2)
    mesh = obj.data
    obj["Columns"], obj["R1"], obj["Twsit"], obj["Scale"] = 6, 25.5, 1, 1.5
    check(bpy.ops.object.velorn_ring_edit() == {"FINISHED"}, "edit: ran")
    values = {"Columns": 6, "R1": 25.5, "Twsit": 1}
    expected, _ = host_mesh("edit", values, 30)
    check(list(bpy.data.objects) == [obj] and obj.data == mesh, "edit: the same object and mesh")
    check(tuple(obj.location) == (1, 2, 3) and tuple(obj.scale) == (2, 2, 2) and abs(obj.rotation_euler.x - 0.5) < 1e-7,
          "edit: the transform stays")
    check(list(obj.data.materials) == [material] and [m.type for m in obj.modifiers] == ["SUBSURF"],
          "edit: materials and modifiers stay")
    compare("edit", obj, expected, 1.5, 33, 33)
    closed_with_volume("edit", obj)
    # The Velorn Ring panel in the object's properties: each setting by its
    # label, the polygon's inactive for the circle, and the button.
    panel_type = bpy.types.VELORN_PT_ring
    check(panel_type.poll(type("Context", (), {"object": obj})()), "edit: the panel shows for the ring")

    class Row:
        def __init__(self, drawn):
            self.active, self.drawn = True, drawn

        def prop(self, data, path, text=""):
            self.drawn.append((text, self.active))

        def label(self, text="", icon="NONE"):
            self.drawn.append(("label: " + text, self.active))

    class Layout:
        use_property_split = use_property_decorate = False

        def __init__(self):
            self.drawn, self.operators = [], []

        def row(self):
            return Row(self.drawn)

        def prop(self, data, path, text=""):
            self.drawn.append((text, True))

        def operator(self, idname, text="", icon="NONE"):
            self.operators.append((idname, text))

    ui = obj.id_properties_ui("Columns").as_dict()
    check((ui["min"], ui["max"]) == (0, 8), f"edit: the section's field spans its choices {ui}")
    obj["Columns"] = 0
    layout = Layout()
    panel_type.draw(type("Panel", (), {"layout": layout, "settings": panel_type.settings})(),
                    type("Context", (), {"object": obj})())
    check([t for t, _ in layout.drawn][:5] == ["Turns", "Grid", "label: 33 × 33", "Windings", "Winding radius"]
          and ("label: Circle", True) in layout.drawn
          and ("Twist", False) in layout.drawn and ("Faceted", False) in layout.drawn
          and layout.operators == [("object.velorn_ring_edit", "Update Ring")],
          f"edit: the panel draws {layout.drawn} {layout.operators}")
    obj["Aspect rate"] = 9
    layout = Layout()
    panel_type.draw(type("Panel", (), {"layout": layout, "settings": panel_type.settings})(),
                    type("Context", (), {"object": obj})())
    check(("label: none of 0, 1, 2", True) in layout.drawn, f"edit: a grid that is none: {layout.drawn}")
    obj["Aspect rate"] = 0
    obj["Columns"] = "six"
    try:
        bpy.ops.object.velorn_ring_edit()
        check(False, "edit: a custom property of the wrong kind is refused")
    except RuntimeError as error:
        check(len(str(error).strip().splitlines()) == 1 and "Columns is 'six'" in str(error), f"edit: {error}")
    obj["Columns"] = 6
    obj.shape_key_add(name="Basis")
    points = len(obj.data.vertices)
    try:
        bpy.ops.object.velorn_ring_edit()
        check(False, "edit: a ring with shape keys is refused")
    except RuntimeError as error:
        check("shape keys" in str(error) and len(obj.data.vertices) == points and obj.data.shape_keys is not None,
              f"edit: shape keys: {error}")
    obj.shape_key_clear()
    del obj["Columns"]
    check(not bpy.ops.object.velorn_ring_edit.poll(), "edit: only for objects that keep a ring's settings")


def test_broken_library(velorn_ring):
    """A mesh library that cannot load: the add-on still enables, and its
    preferences say why in one line."""
    if ARGS.only and "broken-library" not in ARGS.only:
        return
    from velorn_ring import native

    bpy.ops.preferences.addon_disable(module=ADDON)
    path = os.path.join(native.library_folder(), native.MESH_LIBRARY_NAME)
    os.remove(path)  # a new file: the old one may stay mapped
    with open(path, "wb") as file:
        file.write(b"not a shared object")
    bpy.ops.preferences.addon_enable(module=ADDON)
    error = velorn_ring.addon_state.load_error
    check(ADDON in bpy.context.preferences.addons, "broken library: the add-on is enabled")
    check(len(error.splitlines()) == 1 and "cannot be loaded" in error and native.MESH_LIBRARY_NAME in error,
          f"broken library: {error!r}")

    class Layout:
        def __init__(self):
            self.labels = []

        def label(self, text, icon="NONE"):
            self.labels.append(text)

        def prop(self, *args):
            pass

    layout = Layout()
    preferences = bpy.context.preferences.addons[ADDON].preferences
    type(preferences).draw(type("Panel", (), {"layout": layout})(), bpy.context)
    check(layout.labels == [f"Velorn Ring cannot run: {error}"], f"broken library: the preferences say {layout.labels}")
    check(not hasattr(bpy.types, "MESH_OT_velorn_ring_add"), "broken library: no operator")


def test_edit_mode():
    """In a mesh's edit mode the ring joins that mesh, as Blender's own
    Add > Mesh entries do."""
    if ARGS.only and "edit-mode" not in ARGS.only:
        return
    clear_scene()
    bpy.ops.mesh.primitive_cube_add()
    cube = bpy.context.active_object
    bpy.ops.object.mode_set(mode="EDIT")
    result = bpy.ops.mesh.velorn_ring_add(columns="4")
    bpy.ops.object.mode_set(mode="OBJECT")
    expected, _ = host_mesh("edit-mode", {"Columns": 4}, 30)
    check(result == {"FINISHED"} and list(bpy.data.objects) == [cube], f"edit mode: {result}, {list(bpy.data.objects)}")
    check(len(cube.data.vertices) == 8 + len(expected["vertices"]), f"edit mode: {len(cube.data.vertices)} vertices")
    check("Columns" not in cube, "edit mode: the cube keeps its own properties")


def test_beyond_float32():
    """Points beyond 32-bit floats are an error, and no object."""
    if ARGS.only and "beyond-float32" not in ARGS.only:
        return
    clear_scene()
    try:
        bpy.ops.mesh.velorn_ring_add(r1=1e38, scale=1000.0)
        check(False, "points beyond 32-bit floats are an error")
    except RuntimeError as error:
        check("beyond the largest 32-bit float" in str(error), f"the error names the cause: {error}")
    check(len(bpy.data.objects) == 0, "no object beyond 32-bit floats")


def test_module_path(velorn_ring):
    """The preferences may name another module; a missing one is an error."""
    if ARGS.only and "module-path" not in ARGS.only:
        return
    preferences = bpy.context.preferences.addons[ADDON].preferences
    other = os.path.join(ARGS.work, "other", "Velorn.qdx")
    os.makedirs(os.path.dirname(other), exist_ok=True)
    shutil.copyfile(ARGS.module, other)
    preferences.module_path = other
    add_ring({"Columns": 4}, {})
    check(velorn_ring.addon_state.libraries().module.path == other, "the preferences' module is loaded")
    check(velorn_ring.addon_state.libraries().module.name() == "\"Velorn\",9", "the module's display name")
    preferences.module_path = os.path.join(ARGS.work, "missing", "Velorn.qdx")
    clear_scene()
    try:
        bpy.ops.mesh.velorn_ring_add()
        check(False, "a missing module is an error")
    except RuntimeError as error:
        check("no such file" in str(error), f"the error names the missing module: {error}")
    check(len(bpy.data.objects) == 0, "no object without a module")
    preferences.module_path = ""
    add_ring({}, {})


def render_picture(path):
    """One Workbench picture of a twisted pentagon, for the README."""
    clear_scene()
    bpy.ops.mesh.velorn_ring_add(aspect_rate="1", columns="5", twsit=2, type=1, r2=12.0)
    ring = bpy.context.active_object
    scene = bpy.context.scene
    # The camera looks down at the ring from the front, at a distance that
    # frames its bounding box.
    radius = max(max(abs(c) for c in corner) for corner in ring.bound_box)
    bpy.ops.object.camera_add(location=(0, -3.4 * radius, 2.4 * radius), rotation=(math.radians(55), 0, 0))
    scene.camera = bpy.context.active_object
    scene.render.engine = "BLENDER_WORKBENCH"
    shading = scene.display.shading
    shading.light = "STUDIO"
    shading.color_type = "SINGLE"
    shading.single_color = (0.83, 0.62, 0.21)
    shading.show_cavity = True
    shading.show_specular_highlight = True
    scene.render.resolution_x, scene.render.resolution_y = 800, 500
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)
    check(os.path.getsize(path) > 10000 and ring.name == OBJECT_NAME, f"the picture {path}")


def test_redo(velorn_ring):
    """The redo panel: change the last operator's properties and run it again
    in place of the first run, as the panel does on every change."""
    description = velorn_ring.addon_state.libraries().mesh.description
    aspect = next(s for s in description["settings"] if s["key"] == "Aspect rate")
    grids = {c["value"]: (c["rows"], c["columns"]) for c in aspect["choices"]}
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == "VIEW_3D")
    with bpy.context.temp_override(window=window, area=area):
        # As a user would: each step an operator with its undo step.
        bpy.ops.object.select_all("EXEC_DEFAULT", True, action="SELECT")
        bpy.ops.object.delete("EXEC_DEFAULT", True)
        bpy.ops.mesh.velorn_ring_add("EXEC_DEFAULT", True, columns="5")
        steps = [("redo-columns", {"columns": "6"}, {"Columns": 6}),
                 ("redo-grid-twist", {"aspect_rate": "2", "twsit": 1}, {"Columns": 6, "Aspect rate": 2, "Twsit": 1}),
                 ("redo-r1", {"r1": 25.5, "crystallized": False},
                  {"Columns": 6, "Aspect rate": 2, "Twsit": 1, "R1": 25.5, "Crystallized": False})]
        for name, changes, values in steps:
            last = bpy.context.window_manager.operators[-1]
            check(last.bl_idname == "MESH_OT_velorn_ring_add", f"{name}: the last operator is {last.bl_idname}")
            for prop, value in changes.items():
                setattr(last.properties, prop, value)
            check(bpy.ops.ed.undo_redo("EXEC_DEFAULT", True) == {"FINISHED"}, f"{name}: redo ran")
            objects = list(bpy.data.objects)
            if not check(len(objects) == 1 and objects[0].name == OBJECT_NAME,
                         f"{name}: one ring after redo: {[o.name for o in objects]}"):
                continue
            expected, warnings = host_mesh(name, values, 30)
            check(not warnings, f"{name}: velorn run: {warnings}")
            compare(name, objects[0], expected, 1.0, *grids[values.get("Aspect rate", 0)])
            for key, value in values.items():
                check(objects[0][key] == value, f"{name}: custom property {key}")


def test_edit_redo(velorn_ring):
    """Edit Velorn Ring's own redo panel runs it again in place of the first
    edit; undo brings back the ring before the edit. Whether the tube crosses
    itself is found once the values settle."""
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == "VIEW_3D")
    with bpy.context.temp_override(window=window, area=area):
        bpy.ops.object.select_all("EXEC_DEFAULT", True, action="SELECT")
        bpy.ops.object.delete("EXEC_DEFAULT", True)
        bpy.ops.mesh.velorn_ring_add("EXEC_DEFAULT", True, columns="4")
        obj = bpy.context.active_object
        before = len(obj.data.vertices)
        # The add operator starts from its last call's values: the ring's own are the object's.
        keys = [s["key"] for s in velorn_ring.addon_state.libraries().mesh.description["settings"]]
        values = {key: obj[key] for key in keys}
        obj["Columns"] = 6
        check(bpy.ops.object.velorn_ring_edit("EXEC_DEFAULT", True) == {"FINISHED"}, "edit redo: the edit ran")
        last = bpy.context.window_manager.operators[-1]
        check(last.bl_idname == "OBJECT_OT_velorn_ring_edit", f"edit redo: the last operator is {last.bl_idname}")
        last.properties.twsit = 2
        check(bpy.ops.ed.undo_redo("EXEC_DEFAULT", True) == {"FINISHED"}, "edit redo: redo ran")
        objects = list(bpy.data.objects)
        if check(len(objects) == 1, f"edit redo: one object: {objects}"):
            values.update({"Columns": 6, "Twsit": 2})
            expected, _ = host_mesh("edit-redo", values, 30)
            description = velorn_ring.addon_state.libraries().mesh.description
            aspect = next(s for s in description["settings"] if s["key"] == "Aspect rate")
            grid = next((c["rows"], c["columns"]) for c in aspect["choices"] if c["value"] == values["Aspect rate"])
            compare("edit redo", objects[0], expected, 1.0, *grid)
            check(objects[0]["Twsit"] == 2 and objects[0]["Columns"] == 6, "edit redo: the custom properties")
        check(bpy.ops.ed.undo("EXEC_DEFAULT", True) == {"FINISHED"}, "edit redo: undo ran")
        objects = list(bpy.data.objects)
        check(len(objects) == 1 and len(objects[0].data.vertices) == before and objects[0]["Columns"] == 4,
              f"edit redo: undo brings back the ring of 4 sides ({[len(o.data.vertices) for o in objects]})")
        # A redo to a tube that passes through itself: found once the values settle.
        bpy.ops.mesh.velorn_ring_add("EXEC_DEFAULT", True)
        last = bpy.context.window_manager.operators[-1]
        last.properties.r2 = 61.5
        check(bpy.ops.ed.undo_redo("EXEC_DEFAULT", True) == {"FINISHED"}, "crossing redo: redo ran")
        crossings = velorn_ring.crossings
        check(crossings._pending is not None, "crossing redo: the check waits for the values to settle")
        crossings._settled()
        found = [line for line in crossings._found.values() if line]
        check(any("the tube passes through itself" in line for line in found), f"crossing redo: found {found}")


def show_redo_panel():
    """Opens the redo panel over a ring, for the picture: the screenshot is
    taken once the window has drawn it."""
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == "VIEW_3D")
    region = next(r for r in area.regions if r.type == "WINDOW")
    with bpy.context.temp_override(window=window, area=area, region=region):
        bpy.ops.object.select_all("EXEC_DEFAULT", True, action="SELECT")
        bpy.ops.object.delete("EXEC_DEFAULT", True)
        bpy.data.orphans_purge(do_recursive=True)
        bpy.ops.mesh.velorn_ring_add("EXEC_DEFAULT", True, aspect_rate="1", columns="5", twsit=2, type=1, r1=20.0,
                                     r2=12.0, crystallized=True)
        view = area.spaces.active.region_3d
        view.view_distance = 3.6
        view.view_location = (0.9, 0.5, 0)
        area.spaces.active.overlay.show_floor = False
        bpy.ops.screen.redo_last("INVOKE_DEFAULT")
    bpy.app.timers.register(lambda: run_guarded(screenshot), first_interval=1.0)


def screenshot():
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == "VIEW_3D")
    with bpy.context.temp_override(window=window, area=area):
        bpy.ops.screen.screenshot_area(filepath=ARGS.picture)
    check(os.path.getsize(ARGS.picture) > 10000, f"the picture {ARGS.picture}")
    return True


def main():
    os.makedirs(ARGS.work, exist_ok=True)
    velorn_ring = install()
    reports = Reports()
    if ARGS.redo:
        test_redo(velorn_ring)
        test_edit_redo(velorn_ring)
        if ARGS.picture:
            show_redo_panel()
            return False
    else:
        test_table(reports)
        test_findings(reports)
        test_refusals()
        test_words()
        test_flat_and_scaled(reports)
        test_edit()
        test_beyond_float32()
        test_edit_mode()
        if ARGS.module:
            test_module_path(velorn_ring)
        if ARGS.picture:
            render_picture(ARGS.picture)
        test_broken_library(velorn_ring)
    return True


def finish(code):
    sys.stdout.flush()
    sys.stderr.flush()
    os._exit(code)


def run_guarded(step=main):
    """Runs a step; finishes unless it left work to a later one."""
    try:
        if not step():
            return
    except Exception:
        traceback.print_exc()
        failures.append("exception")
    print(f"{len(failures)} failures", flush=True)
    finish(1 if failures else 0)


if bpy.app.background:
    run_guarded()
else:
    # With a window, after the window manager is up.
    bpy.app.timers.register(lambda: run_guarded(), first_interval=0.5)
