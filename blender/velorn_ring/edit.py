"""Editing a ring later: the object's Velorn Ring panel and its context
menu's Edit Velorn Ring read the settings back from the object's custom
properties, run the module again and replace the mesh in place (the object,
its transform, materials and modifiers stay), with a redo panel of their own."""

import math

import bpy

from . import native, operator


def is_ring(obj, settings):
    """Whether obj is a mesh object that keeps a ring's settings."""
    return (obj is not None and obj.type == "MESH" and obj.mode == "OBJECT"
            and all(s["key"] in obj for s in settings) and operator.CREASE_KEY in obj and operator.SCALE_KEY in obj)


def is_integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def read_settings(properties, obj, settings):
    """The object's custom properties into those of an operator's properties
    that its caller did not set (a redo sets them all); the reason, in one
    line, when one of them cannot be."""
    for setting in settings:
        key, name = setting["key"], operator.identifier(setting["key"])
        if properties.properties.is_property_set(name):
            continue
        value = obj[key]
        try:
            if "choices" in setting:
                allowed = [c["value"] for c in setting["choices"]]
                if not is_integer(value) or value not in allowed:
                    return f"{key} is {value!r}; it is one of {', '.join(map(str, allowed))}"
                setattr(properties, name, str(value))
            elif setting["kind"] == "boolean":
                if not isinstance(value, (bool, int)):
                    return f"{key} is {value!r}, not on or off"
                setattr(properties, name, bool(value))
            elif setting["kind"] == "integer":
                if not is_integer(value) or not setting["min"] <= value <= setting["max"]:
                    return f"{key} is {value!r}, not an integer from {setting['min']} to {setting['max']}"
                setattr(properties, name, value)
            else:
                if not is_number(value) or not abs(value) <= operator.FLOAT32_MAX:
                    return f"{key} is {value!r}, not a number Blender holds"
                setattr(properties, name, value)
        except (TypeError, ValueError, OverflowError) as error:
            return f"{key} is {value!r}: {error}"
    for key, name, convert in ((operator.CREASE_KEY, "crease_angle", math.radians),
                               (operator.SCALE_KEY, "scale", float)):
        if properties.properties.is_property_set(name):
            continue
        value = obj[key]
        prop = operator.property_of(properties, name)
        if not is_number(value) or not prop.hard_min <= convert(value) <= prop.hard_max:
            low, high = (math.degrees(prop.hard_min), math.degrees(prop.hard_max)) if name == "crease_angle" else (
                prop.hard_min, prop.hard_max)
            return f"{key} is {value!r}, not a number from {low:g} to {high:g}"
        setattr(properties, name, convert(value))
    return ""


def choice_label(setting, value):
    """What a value of a setting with choices (the grid, the section) means,
    or that it is none of them."""
    chosen = next((c for c in setting["choices"] if is_integer(value) and c["value"] == value), None)
    if chosen is None:
        return f"none of {', '.join(str(c['value']) for c in setting['choices'])}"
    return operator.choice_name(chosen)[0]


class EditOperatorBase(bpy.types.Operator):
    """Run the Velorn module again with the settings this ring keeps and replace its mesh"""

    bl_idname = "object.velorn_ring_edit"
    bl_label = "Edit Velorn Ring"
    bl_options = {"REGISTER", "UNDO"}

    settings = []  # the mesh library's settings table, set at registration

    @classmethod
    def poll(cls, context):
        return is_ring(context.active_object, cls.settings)

    def draw(self, context):
        layout = self.layout
        layout.use_property_split = True
        layout.use_property_decorate = False
        operator.draw_settings(layout, self, self.settings)

    def execute(self, context):
        obj = context.active_object
        # Shape keys hold a position for each of the old mesh's points; a
        # new mesh would leave them behind.
        problem = ("it has shape keys, which a new mesh cannot keep: remove them to update it"
                   if obj.data.shape_keys is not None else read_settings(self, obj, self.settings))
        if problem:
            self.report({"ERROR"}, f"Velorn Ring: {problem}")
            return {"CANCELLED"}
        try:
            values, ring = operator.build_ring(self, self.settings, context)
        except native.VelornError as error:
            self.report({"ERROR"}, f"Velorn Ring: {error}")
            return {"CANCELLED"}
        # The mesh itself is refilled: whatever shares it, its materials and
        # the object's modifiers stay.
        mesh = obj.data
        mesh.clear_geometry()
        operator.fill_mesh(mesh, ring)
        operator.keep_settings(obj, values, self, self.settings)
        operator.report_ring(self, context, ring)
        return {"FINISHED"}


class VELORN_PT_ring(bpy.types.Panel):
    """The ring's settings, as its custom properties keep them, and the button
    that makes the ring anew from them."""

    bl_label = "Velorn Ring"
    bl_space_type = "PROPERTIES"
    bl_region_type = "WINDOW"
    bl_context = "object"

    settings = []

    @classmethod
    def poll(cls, context):
        return is_ring(context.object, cls.settings)

    def draw(self, context):
        obj = context.object
        layout = self.layout
        layout.use_property_split = True
        layout.use_property_decorate = False
        circle = operator.is_circle(self.settings, obj[operator.section_key(self.settings)])
        for setting in self.settings:
            row = layout.row()
            row.active = not (circle and setting["polygonOnly"])
            row.prop(obj, f'["{setting["key"]}"]', text=setting["label"])
            if "choices" in setting:
                # The number the settings file keeps, and what it means.
                row.label(text=choice_label(setting, obj[setting["key"]]))
        layout.prop(obj, f'["{operator.CREASE_KEY}"]', text="Crease angle (degrees)")
        layout.prop(obj, f'["{operator.SCALE_KEY}"]', text="Scale")
        layout.operator(EditOperatorBase.bl_idname, text="Update Ring", icon="FILE_REFRESH")


def menu_entry(self, context):
    if is_ring(context.active_object, EditOperatorBase.settings):
        self.layout.separator()
        self.layout.operator(EditOperatorBase.bl_idname, icon="MESH_TORUS")


def make_classes(description):
    """The edit operator, with the add operator's properties, and the panel."""
    settings = description["settings"]
    edit = type("VELORN_OT_ring_edit", (EditOperatorBase,), {
        "__annotations__": operator.ring_properties(description, remembered=False), "settings": settings,
        "__doc__": EditOperatorBase.__doc__})
    EditOperatorBase.settings = settings
    VELORN_PT_ring.settings = settings
    return [edit, VELORN_PT_ring]
