"""How long the Velorn Ring add-on takes in Blender beside Blender's own
Add > Mesh > Torus with as many vertices (64 by 16 segments: 1024, as the
33 by 33 circle's 32 by 32), measured, not asserted:
  - headless: each operator called from Python, the object removed between
    calls;
  - with --window (Blender with a window, on a virtual display): the redo
    panel's path, the last operator's property changed and run again
    (ed.undo_redo), as every change in the panel does;
and the add-on's own parts: the module's execution with the mesh library,
with and without the self-intersection check. Medians of --repeat runs.

  blender -b --factory-startup --python BlenderRedo.py -- --zip ZIP [--repeat N]
  (bench/blender-redo runs it, headless and with a window)
"""

import argparse
import statistics
import sys
import time
import traceback

import bpy


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--repeat", type=int, default=25)
    return parser.parse_args(sys.argv[sys.argv.index("--") + 1 :])


ARGS = arguments()


def median_ms(function, repeat=ARGS.repeat, before=None):
    times = []
    for _ in range(repeat):
        if before is not None:
            before()
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return 1000 * statistics.median(times)


def clear_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    for mesh in list(bpy.data.meshes):
        bpy.data.meshes.remove(mesh)


def line(name, ring, torus):
    print(f"{name}: Velorn Ring {ring:.2f} ms, Blender's torus {torus:.2f} ms, ratio {ring / torus:.2f}", flush=True)


def headless():
    import velorn_ring.operator as operator
    from velorn_ring import addon_state

    libraries = addon_state.libraries()
    for crossings in (True, False):
        ms = median_ms(lambda: libraries.ring({}, 30.0, 1.0, crossings))
        print(f"module and mesh library, 33 by 33 circle, {'with' if crossings else 'without'} the "
              f"self-intersection check: {ms:.2f} ms", flush=True)
    ring = median_ms(lambda: bpy.ops.mesh.velorn_ring_add(), before=clear_scene)
    torus = median_ms(lambda: bpy.ops.mesh.primitive_torus_add(major_segments=64, minor_segments=16),
                      before=clear_scene)
    line("headless, the operator", ring, torus)
    five = median_ms(lambda: bpy.ops.mesh.velorn_ring_add(columns="5", aspect_rate="1"), before=clear_scene)
    print(f"headless, the operator, five sides on the 65 by 17 grid: {five:.2f} ms", flush=True)
    clear_scene()
    bpy.ops.mesh.velorn_ring_add()
    edit = median_ms(lambda: bpy.ops.object.velorn_ring_edit())
    print(f"headless, Edit Velorn Ring in place: {edit:.2f} ms", flush=True)
    del operator


def redo():
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == "VIEW_3D")
    results = {}
    with bpy.context.temp_override(window=window, area=area):
        for name, add, prop, values in [
                ("ring", lambda: bpy.ops.mesh.velorn_ring_add("EXEC_DEFAULT", True), "r1", (20.0, 21.0)),
                ("five", lambda: bpy.ops.mesh.velorn_ring_add("EXEC_DEFAULT", True, columns="5"), "r1", (20.0, 21.0)),
                ("torus", lambda: bpy.ops.mesh.primitive_torus_add("EXEC_DEFAULT", True, major_segments=64,
                                                                  minor_segments=16), "major_radius", (1.0, 1.1))]:
            bpy.ops.object.select_all("EXEC_DEFAULT", True, action="SELECT")
            bpy.ops.object.delete("EXEC_DEFAULT", True)
            add()
            last = bpy.context.window_manager.operators[-1]
            step = [0]

            def change():
                step[0] += 1
                setattr(last.properties, prop, values[step[0] % 2])

            results[name] = median_ms(lambda: bpy.ops.ed.undo_redo("EXEC_DEFAULT", True), before=change)
    line("with a window, a redo", results["ring"], results["torus"])
    print(f"with a window, a redo of five sides: {results['five']:.2f} ms", flush=True)


def main():
    bpy.ops.preferences.addon_install(filepath=ARGS.zip, overwrite=True)
    bpy.ops.preferences.addon_enable(module="velorn_ring")
    if bpy.app.background:
        headless()
    else:
        redo()


def run():
    code = 0
    try:
        main()
    except Exception:
        traceback.print_exc()
        code = 1
    sys.stdout.flush()
    import os

    os._exit(code)


if bpy.app.background:
    run()
else:
    bpy.app.timers.register(run, first_interval=0.5)
