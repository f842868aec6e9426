"""Whether the tube passes through itself: the one finding that takes longer
to find than the ring takes to make, so it stays off the redo panel's path.
What is found is kept per settings (the same settings always give the same
answer); new settings are checked at once in the background (scripts, which
read the report), and in Blender's window once the values settle: a moment
after the last change in the redo panel, reported then on the status bar."""

import bpy

from . import addon_state, native

SETTLE_SECONDS = 0.3
_KEPT = 256  # settings whose answer is kept

_found = {}  # settings -> "" or the line that says where the tube crosses itself
_pending = None  # the settings to check once the values settle


def key(values, scale, module_path):
    return (module_path, scale, tuple(sorted(values.items())))


def known(settings_key):
    """The line for these settings, "" when the tube does not cross itself,
    None when not known yet."""
    return _found.get(settings_key)


def keep(settings_key, line):
    if len(_found) >= _KEPT:
        _found.clear()
    _found[settings_key] = line


def check_later(settings_key, values, scale):
    """Checks the settings a moment after the last call, unless another call
    comes first."""
    global _pending
    _pending = (settings_key, values, scale)
    if bpy.app.timers.is_registered(_settled):
        bpy.app.timers.unregister(_settled)
    bpy.app.timers.register(_settled, first_interval=SETTLE_SECONDS)


def _settled():
    global _pending
    if _pending is None:
        return None
    settings_key, values, scale = _pending
    _pending = None
    try:
        ring = addon_state.libraries().ring(values, 0.0, scale, True, settings_key[0])
    except native.VelornError:
        return None  # said when the ring was made
    keep(settings_key, ring.crossings)
    if ring.crossings:
        bpy.ops.wm.velorn_ring_report(message=f"Velorn Ring: {ring.crossings}")
    return None


def cancel():
    global _pending
    _pending = None
    if bpy.app.timers.is_registered(_settled):
        bpy.app.timers.unregister(_settled)


class VELORN_OT_report(bpy.types.Operator):
    """Says a finding about the last ring on the status bar"""

    bl_idname = "wm.velorn_ring_report"
    bl_label = "Velorn Ring finding"
    bl_options = {"INTERNAL"}

    message: bpy.props.StringProperty()

    def execute(self, context):
        self.report({"WARNING"}, self.message)
        return {"FINISHED"}
