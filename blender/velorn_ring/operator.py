"""Add > Mesh > Velorn Ring: one property per setting of the module, the
crease angle and a scale; every change in the redo panel runs the module
again."""

import math
import struct

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty
from bpy_extras import object_utils

from . import addon_state, native

OBJECT_NAME = "Velorn Ring"
FLOAT32_MAX = struct.unpack("<f", b"\xff\xff\x7f\x7f")[0]


def identifier(key):
    """The property's Python name for a settings key: a blank becomes an underscore, as in
    aspect_rate."""
    return key.lower().replace(" ", "_")


def choice_name(choice):
    if "rows" in choice:
        return f"{choice['rows']} × {choice['columns']}", f"the grid of {choice['rows']} rows by {choice['columns']} columns"
    if choice["sides"] == 0:
        return "Circle", "a circular section"
    return f"{choice['sides']} sides", f"a polygon of {choice['sides']} sides"


def setting_property(setting):
    """The Blender property for one entry of the mesh library's settings table."""
    key, kind, default = setting["key"], setting["kind"], setting["default"]
    help_text = setting.get("help", "")
    if "choices" in setting:
        items = []
        for choice in setting["choices"]:
            name, description = choice_name(choice)
            items.append((str(choice["value"]), name, description, choice["value"]))
        return EnumProperty(name=key, description=help_text, items=items, default=str(default))
    if kind == "boolean":
        return BoolProperty(name=key, description=help_text, default=default)
    if kind == "integer":
        soft = setting.get("slider", [setting["min"], setting["max"]])
        return IntProperty(name=key, description=help_text, default=default, min=setting["min"], max=setting["max"],
                           soft_min=int(soft[0]), soft_max=int(soft[1]))
    # Blender keeps 32-bit floats: the widest range they hold.
    low, high = max(setting["min"], -FLOAT32_MAX), min(setting["max"], FLOAT32_MAX)
    soft = setting.get("slider", [low, high])
    return FloatProperty(name=key, description=help_text, default=default, min=low, max=high, soft_min=soft[0],
                         soft_max=soft[1], step=50, precision=3)


def typed_number(value):
    """The number a 32-bit float property shows, as a double: the shortest
    decimal that gives the same float, so that R1 typed as 0.1 reaches the
    module as 0.1."""
    stored = struct.unpack("<f", struct.pack("<f", value))[0]
    for digits in range(1, 10):
        text = f"{value:.{digits}g}"
        if struct.unpack("<f", struct.pack("<f", float(text)))[0] == stored:
            return float(text)
    return stored


def setting_value(operator, setting):
    value = getattr(operator, identifier(setting["key"]))
    if "choices" in setting:
        return int(value)
    if setting["kind"] == "number":
        return typed_number(value)
    return value


def coordinates(ring, scale):
    """The vertices' coordinates times scale, which Blender keeps as 32-bit
    floats: a coordinate beyond them is an error, not an infinity."""
    scaled = [c * scale for c in ring.vertices]
    largest = max((abs(c) for c in scaled), default=0.0)
    if not largest <= FLOAT32_MAX:
        raise native.VelornError(f"points reach {largest:.6g}, beyond the largest 32-bit float ({FLOAT32_MAX:.6g}) "
                                 "that Blender holds; R1, R2 or the scale are too large")
    return scaled


def fill_mesh(mesh, ring, co):
    """The ring's vertices (co: their coordinates), faces, crease normals and
    texture coordinates in a new Blender mesh."""
    faces = len(ring.faces) // 3
    mesh.vertices.add(len(ring.vertices) // 3)
    mesh.vertices.foreach_set("co", co)
    mesh.loops.add(3 * faces)
    mesh.loops.foreach_set("vertex_index", ring.faces)
    mesh.polygons.add(faces)
    mesh.polygons.foreach_set("loop_start", range(0, 3 * faces, 3))
    mesh.polygons.foreach_set("loop_total", [3] * faces)
    mesh.polygons.foreach_set("use_smooth", [True] * faces)
    mesh.update(calc_edges=True)
    uv_layer = mesh.uv_layers.new(name="UVMap")
    uv_layer.data.foreach_set("uv", ring.face_uvs)
    # Custom split normals: the library's normal at each face corner. Where
    # two faces of an edge get different normals, Blender marks the edge sharp.
    # Before Blender 4.1 custom normals need auto smooth, here at 180 degrees
    # so that the normals alone decide.
    if hasattr(mesh, "use_auto_smooth"):
        mesh.use_auto_smooth = True
        mesh.auto_smooth_angle = math.pi
    normals = ring.normals
    mesh.normals_split_custom_set([normals[3 * n : 3 * n + 3] for n in ring.face_normals])
    mesh.update()


def summary(ring, faces):
    return f"{ring.rows} × {ring.columns} grid, {len(ring.vertices) // 3} points, {faces} triangles"


class RingOperatorBase(bpy.types.Operator, object_utils.AddObjectHelper):
    """Add the ring the Velorn module makes"""

    bl_idname = "mesh.velorn_ring_add"
    bl_label = "Velorn Ring"
    bl_options = {"REGISTER", "UNDO", "PRESET"}

    settings = []  # the mesh library's settings table, set at registration

    def draw(self, context):
        layout = self.layout
        layout.use_property_split = True
        layout.use_property_decorate = False
        for setting in self.settings:
            layout.prop(self, identifier(setting["key"]))
        layout.separator()
        layout.prop(self, "crease_angle")
        layout.prop(self, "scale")
        layout.separator()
        layout.prop(self, "align")
        layout.prop(self, "location")
        layout.prop(self, "rotation")

    def execute(self, context):
        values = {setting["key"]: setting_value(self, setting) for setting in self.settings}
        try:
            ring = addon_state.libraries().ring(values, math.degrees(self.crease_angle), addon_state.module_path(context))
            co = coordinates(ring, self.scale)
        except native.VelornError as error:
            self.report({"ERROR"}, f"Velorn Ring: {error}")
            return {"CANCELLED"}
        mesh = bpy.data.meshes.new(OBJECT_NAME)
        fill_mesh(mesh, ring, co)
        # In a mesh's edit mode the ring joins that mesh, as with Blender's own
        # Add > Mesh entries, and no object of its own keeps the settings.
        active = context.active_object
        joins = active is not None and active.mode == "EDIT" and active.type == "MESH"
        obj = object_utils.object_data_add(context, mesh, operator=self)
        if not joins:
            for key, value in values.items():
                obj[key] = value
        faces = len(ring.faces) // 3
        if ring.findings:
            self.report({"WARNING"}, f"Velorn Ring: {'; '.join(ring.findings)}")
        else:
            self.report({"INFO"}, f"Velorn Ring: {summary(ring, faces)}")
        return {"FINISHED"}


def make_operator(description):
    """The operator class, with a property for each setting the mesh library
    describes."""
    settings = description["settings"]
    crease = description["creaseAngle"]
    annotations = {identifier(s["key"]): setting_property(s) for s in settings}
    annotations["crease_angle"] = FloatProperty(
        name="Crease angle", subtype="ANGLE", default=math.radians(crease["default"]), min=math.radians(crease["min"]),
        max=math.radians(crease["max"]),
        description="Faces meeting at a sharper angle keep their own normals at the edge (0: every face flat)")
    annotations["scale"] = FloatProperty(name="Scale", default=1.0, min=1e-6, soft_min=0.01, soft_max=100.0,
                                         description="Multiplies the module's coordinates")
    return type("VELORN_OT_ring_add", (RingOperatorBase,), {"__annotations__": annotations, "settings": settings,
                                                             "__doc__": RingOperatorBase.__doc__})
