"""Add > Mesh > Velorn Ring: one property per setting of the module, the
crease angle and a scale; every change in the redo panel runs the module
again. What the ring operators share: the properties, their panel, and the
mesh filled from the library's arrays."""

import array
import ctypes
import math

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty
from bpy_extras import object_utils

from . import addon_state, crossings, native

OBJECT_NAME = "Velorn Ring"
FLOAT32_MAX = ctypes.c_float.from_buffer_copy(b"\xff\xff\x7f\x7f").value
# The custom properties beside the settings' keys, which the edit operator
# reads back: the crease angle in degrees and the scale.
CREASE_KEY = "Crease angle"
SCALE_KEY = "Scale"


def identifier(key):
    """The property's Python name for a settings key: a blank becomes an underscore, as in
    aspect_rate."""
    return key.lower().replace(" ", "_")


def tooltip(setting):
    """A setting's sentence, and the settings file's key for those who know the file."""
    return f"{setting['sentence']}. In the settings file: {setting['key']}"


def choice_name(choice):
    if "rows" in choice:
        return (f"{choice['rows']} × {choice['columns']}",
                f"{choice['rows']} rows of points along the ring, {choice['columns']} around the tube")
    if choice["sides"] == 0:
        return "Circle", "A round tube"
    return f"{choice['sides']} sides", f"A tube with {choice['sides']} flat sides"


def setting_property(setting, options):
    """The Blender property for one entry of the mesh library's settings table."""
    kind, default = setting["kind"], setting["default"]
    name, description = setting["label"], tooltip(setting)
    if "choices" in setting:
        items = []
        for choice in setting["choices"]:
            item_name, item_description = choice_name(choice)
            items.append((str(choice["value"]), item_name, item_description, choice["value"]))
        return EnumProperty(name=name, description=description, items=items, default=str(default), options=options)
    if kind == "boolean":
        return BoolProperty(name=name, description=description, default=default, options=options)
    if kind == "integer":
        soft = setting.get("slider", [setting["min"], setting["max"]])
        return IntProperty(name=name, description=description, default=default, min=setting["min"],
                           max=setting["max"], soft_min=int(soft[0]), soft_max=int(soft[1]), options=options)
    # Blender keeps 32-bit floats: the widest range they hold.
    low, high = max(setting["min"], -FLOAT32_MAX), min(setting["max"], FLOAT32_MAX)
    soft = setting.get("slider", [low, high])
    return FloatProperty(name=name, description=description, default=default, min=low, max=high, soft_min=soft[0],
                         soft_max=soft[1], step=50, precision=3, options=options)


def ring_properties(description, remembered=True):
    """The properties of a ring operator: one per setting, the crease angle and
    the scale; remembered: whether the next call starts from the last one's
    values, as Blender's own Add > Mesh entries do (those editing a ring start
    from the ring's)."""
    crease = description["creaseAngle"]
    options = {"ANIMATABLE"} if remembered else {"ANIMATABLE", "SKIP_SAVE"}
    annotations = {identifier(s["key"]): setting_property(s, options) for s in description["settings"]}
    annotations["crease_angle"] = FloatProperty(
        name="Crease angle", subtype="ANGLE", default=math.radians(crease["default"]), min=math.radians(crease["min"]),
        max=math.radians(crease["max"]), options=options,
        description="Where faces meet at a sharper angle the edge shows sharp; at 0 every face is flat")
    annotations["scale"] = FloatProperty(
        name="Scale", default=1.0, min=1e-6, soft_min=0.01, soft_max=100.0, options=options,
        description="The ring's size: its outer radius is just under this many scene units")
    return annotations


def as_float32(value):
    """value rounded to a 32-bit float, an infinity beyond them."""
    return ctypes.c_float(value).value


def typed_number(value):
    """The number a 32-bit float property shows, as a double: the shortest
    decimal that gives the same float, so that R1 typed as 0.1 reaches the
    module as 0.1."""
    stored = as_float32(value)
    for digits in range(1, 10):
        text = f"{value:.{digits}g}"
        if as_float32(float(text)) == stored:
            return float(text)
    return stored


def setting_value(properties, setting):
    value = getattr(properties, identifier(setting["key"]))
    if "choices" in setting:
        return int(value)
    if setting["kind"] == "number":
        return typed_number(value)
    return value


def settings_values(properties, settings):
    """The settings file's values (keyed as the file spells them) of an operator's properties."""
    return {setting["key"]: setting_value(properties, setting) for setting in settings}


def build_ring(properties, settings, context):
    """The library's Ring for an operator's properties, with its findings
    (whether the tube crosses itself when that is known, or found in the
    background); VelornError with the reason otherwise."""
    values = settings_values(properties, settings)
    module_path = addon_state.module_path(context)
    settings_key = crossings.key(values, properties.scale, module_path)
    crossing = crossings.known(settings_key)
    find = crossing is None and bpy.app.background
    ring = addon_state.libraries().ring(values, math.degrees(properties.crease_angle), properties.scale, find,
                                        module_path)
    if find:
        crossing = ring.crossings
        crossings.keep(settings_key, crossing)
    if crossing:
        ring.findings.append(crossing)
    elif crossing is None:
        crossings.check_later(settings_key, values, properties.scale)
    return values, ring


def section_key(settings):
    """The key of the setting whose choices are the sections."""
    return next(s["key"] for s in settings if "choices" in s and "sides" in s["choices"][0])


def is_circle(settings, value):
    """Whether the section setting's value gives the circle: every value that names no polygon."""
    section = next(s for s in settings if s["key"] == section_key(settings))
    return not any(c["value"] == value and c["sides"] > 0 for c in section["choices"])


def draw_settings(layout, properties, settings):
    """The settings, the crease angle and the scale; those that change only a
    polygon are inactive for the circle."""
    circle = is_circle(settings, int(getattr(properties, identifier(section_key(settings)))))
    for setting in settings:
        row = layout.row()
        row.active = not (circle and setting["polygonOnly"])
        row.prop(properties, identifier(setting["key"]))
    layout.separator()
    layout.prop(properties, "crease_angle")
    layout.prop(properties, "scale")


def fill_mesh(mesh, ring):
    """The ring's vertices, faces, normals and texture coordinates in an empty
    Blender mesh, each copied from the library's arrays in one go."""
    faces = ring.face_count
    mesh.vertices.add(ring.vertex_count)
    mesh.vertices.foreach_set("co", ring.vertices)
    mesh.edges.add(ring.edge_count)
    mesh.edges.foreach_set("vertices", ring.edges)
    mesh.loops.add(3 * faces)
    mesh.loops.foreach_set("vertex_index", ring.faces)
    mesh.loops.foreach_set("edge_index", ring.corner_edges)
    mesh.polygons.add(faces)
    mesh.polygons.foreach_set("loop_start", array.array("i", range(0, 3 * faces, 3)))
    mesh.polygons.foreach_set("loop_total", array.array("i", [3]) * faces)
    # At a crease angle of 0 every face is flat, as Blender shades it without
    # smoothing; otherwise the library's normal at each face corner, which
    # Blender keeps as custom split normals (where two faces of an edge get
    # different ones, it marks the edge sharp).
    mesh.polygons.foreach_set("use_smooth", [not ring.flat] * faces)
    mesh.update()
    uv_layer = mesh.uv_layers.new(name="UVMap")
    uv_layer.data.foreach_set("uv", ring.corner_uvs)
    # Before Blender 4.1 custom normals need auto smooth, here at 180 degrees
    # so that the normals alone decide.
    if hasattr(mesh, "use_auto_smooth"):
        mesh.use_auto_smooth = not ring.flat
        mesh.auto_smooth_angle = math.pi
    if ring.vertex_normals is not None:
        # It takes one sequence of three numbers a vertex or corner.
        triples = iter(ring.vertex_normals)
        mesh.normals_split_custom_set_from_vertices(list(zip(triples, triples, triples)))
    elif not ring.flat:
        triples = iter(ring.corner_normals)
        mesh.normals_split_custom_set(list(zip(triples, triples, triples)))
    mesh.update()


def length_text(context, value):
    """A length in the scene's units, as Blender shows lengths."""
    units = context.scene.unit_settings
    return bpy.utils.units.to_string(units.system, "LENGTH", value * units.scale_length, precision=3)


def summary(context, ring):
    size = " × ".join(length_text(context, e) for e in ring.extent)
    return (f"{ring.rows} × {ring.columns} grid, {ring.vertex_count} points, {ring.face_count} triangles, "
            f"{size}")


def report_ring(operator, context, ring):
    if ring.findings:
        operator.report({"WARNING"}, f"Velorn Ring: {'; '.join(ring.findings)}")
    else:
        operator.report({"INFO"}, f"Velorn Ring: {summary(context, ring)}")


def property_of(operator, name):
    """An operator's property's definition: its name, description and range."""
    return operator.properties.bl_rna.properties[name]


def keep_settings(obj, values, properties, settings):
    """The settings as the object's custom properties, keyed as the settings
    file spells them, with their labels' tooltips; the crease angle (degrees)
    and the scale beside them."""
    for setting in settings:
        key = setting["key"]
        obj[key] = values[key]
        ui = obj.id_properties_ui(key)
        if "choices" in setting:
            allowed = [c["value"] for c in setting["choices"]]
            ui.update(description=tooltip(setting), min=min(allowed), max=max(allowed))
        elif setting["kind"] == "integer":
            ui.update(description=tooltip(setting), min=setting["min"], max=setting["max"])
        elif setting["kind"] == "number":
            ui.update(description=tooltip(setting), min=-FLOAT32_MAX, max=FLOAT32_MAX)
        else:
            ui.update(description=tooltip(setting))
    obj[CREASE_KEY] = math.degrees(properties.crease_angle)
    obj[SCALE_KEY] = properties.scale
    obj.id_properties_ui(CREASE_KEY).update(description=property_of(properties, "crease_angle").description)
    obj.id_properties_ui(SCALE_KEY).update(description=property_of(properties, "scale").description)


class RingOperatorBase(bpy.types.Operator, object_utils.AddObjectHelper):
    """Add a ring bent along a torus knot, with a round or polygonal tube"""

    bl_idname = "mesh.velorn_ring_add"
    bl_label = "Velorn Ring"
    bl_options = {"REGISTER", "UNDO", "PRESET"}

    settings = []  # the mesh library's settings table, set at registration

    def draw(self, context):
        layout = self.layout
        layout.use_property_split = True
        layout.use_property_decorate = False
        draw_settings(layout, self, self.settings)
        layout.separator()
        layout.prop(self, "align")
        layout.prop(self, "location")
        layout.prop(self, "rotation")

    def execute(self, context):
        try:
            values, ring = build_ring(self, self.settings, context)
        except native.VelornError as error:
            self.report({"ERROR"}, f"Velorn Ring: {error}")
            return {"CANCELLED"}
        mesh = bpy.data.meshes.new(OBJECT_NAME)
        fill_mesh(mesh, ring)
        # In a mesh's edit mode the ring joins that mesh, as with Blender's
        # own Add > Mesh entries, and no object of its own keeps the settings.
        active = context.active_object
        joins = active is not None and active.mode == "EDIT" and active.type == "MESH"
        obj = object_utils.object_data_add(context, mesh, operator=self)
        if not joins:
            keep_settings(obj, values, self, self.settings)
        report_ring(self, context, ring)
        return {"FINISHED"}


def make_operator(description):
    """The operator class, with a property for each setting the mesh library
    describes."""
    return type("VELORN_OT_ring_add", (RingOperatorBase,), {
        "__annotations__": ring_properties(description), "settings": description["settings"],
        "__doc__": RingOperatorBase.__doc__})
