"""The libraries the enabled add-on holds, and its preferences."""

import bpy

from . import native

_libraries = None
# Why the libraries could not be loaded when the add-on was enabled, in one
# line, or "".
load_error = ""


def libraries():
    global _libraries
    if _libraries is None:
        _libraries = native.Libraries()
    return _libraries


def release():
    global _libraries
    if _libraries is not None:
        _libraries.close()
        _libraries = None


def module_path(context):
    """The module the preferences name, or "" for the add-on's own."""
    addon = context.preferences.addons.get(__package__)
    path = addon.preferences.module_path if addon is not None else ""
    return bpy.path.abspath(path) if path else ""


class VelornRingPreferences(bpy.types.AddonPreferences):
    bl_idname = __package__

    module_path: bpy.props.StringProperty(
        name="Module", subtype="FILE_PATH",
        description="A Velorn.qdx to load instead of the one that comes with the add-on (empty: that one)")

    def draw(self, context):
        if load_error:
            self.layout.label(text=f"Velorn Ring cannot run: {load_error}", icon="ERROR")
            return
        self.layout.prop(self, "module_path")
        try:
            module = libraries().module_for(module_path(context))
            self.layout.label(text=f"Loaded: {module.path} ({module.name()})")
        except native.VelornError as error:
            self.layout.label(text=str(error), icon="ERROR")
