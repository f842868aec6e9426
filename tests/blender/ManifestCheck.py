"""The add-on's zip as Blender 4.2 and later install it as an extension: its
blender_manifest.toml against the published schema 1.0.0 of the manifest
(required fields and their forms, the optional ones it uses, nothing else),
beside __init__.py, with bl_info's version and the platforms whose libraries
the zip carries.

  python3 ManifestCheck.py velorn-blender-VERSION.zip
"""

import ast
import re
import sys
import tomllib
import zipfile

REQUIRED = {"schema_version", "id", "version", "name", "tagline", "maintainer", "type", "blender_version_min",
            "license"}
OPTIONAL = {"website", "tags", "blender_version_max", "copyright", "platforms", "wheels", "permissions", "build"}
PLATFORMS = {"windows-x64", "windows-arm64", "macos-x64", "macos-arm64", "linux-x64"}
PERMISSIONS = {"files", "network", "clipboard", "camera", "microphone"}
ADD_ON_TAGS = {"3D View", "Add Curve", "Add Mesh", "Animation", "Bake", "Camera", "Compositing", "Development",
               "Game Engine", "Geometry Nodes", "Grease Pencil", "Import-Export", "Lighting", "Material", "Modeling",
               "Mesh", "Node", "Object", "Paint", "Pipeline", "Physics", "Render", "Rigging", "Scene", "Sculpt",
               "Sequencer", "System", "Text Editor", "Tracking", "User Interface", "UV"}
# Blender's platform names for the add-on's lib folders.
LIB_FOLDERS = {"linux-x86_64": "linux-x64", "windows-x86_64": "windows-x64"}
SEMVER = re.compile(r"^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}")
    return condition


def short_line(text):
    """A tagline or a permission's reason: one line of at most 64 characters
    that does not end in punctuation."""
    return isinstance(text, str) and 0 < len(text) <= 64 and "\n" not in text and text[-1].isalnum()


def main(path):
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        manifests = [n for n in names if n.endswith("blender_manifest.toml")]
        if not check(len(manifests) == 1, f"one blender_manifest.toml in the zip, not {manifests}"):
            return
        folder = manifests[0][: -len("blender_manifest.toml")]
        check(folder.count("/") <= 1, f"the manifest at the top or in one folder, not {manifests[0]}")
        check(folder + "__init__.py" in names, "__init__.py beside the manifest")
        manifest = tomllib.loads(archive.read(manifests[0]).decode("utf-8"))
        init = archive.read(folder + "__init__.py").decode("utf-8")
        carried = {n[len(folder) + 4 :].split("/")[0] for n in names if n.startswith(folder + "lib/") and n.count("/") > 2}

    keys = set(manifest)
    check(REQUIRED <= keys, f"required fields missing: {sorted(REQUIRED - keys)}")
    check(keys <= REQUIRED | OPTIONAL, f"fields the schema does not have: {sorted(keys - REQUIRED - OPTIONAL)}")
    for key in REQUIRED - {"license"}:
        check(isinstance(manifest.get(key), str) and manifest.get(key), f"{key} is a text")
    check(manifest.get("schema_version") == "1.0.0", f"schema_version {manifest.get('schema_version')!r}")
    ident = manifest.get("id", "")
    check(ident.isidentifier() and ident == ident.lower() and not ident.startswith("_") and not ident.endswith("_")
          and "__" not in ident, f"id {ident!r}")
    check(SEMVER.match(manifest.get("version", "")) is not None, f"version {manifest.get('version')!r} is semantic")
    check(short_line(manifest.get("tagline")), f"tagline {manifest.get('tagline')!r}")
    check(manifest.get("type") in ("add-on", "theme"), f"type {manifest.get('type')!r}")
    low = manifest.get("blender_version_min", "")
    check(re.match(r"^\d+\.\d+\.\d+$", low) is not None and tuple(map(int, low.split("."))) >= (4, 2, 0),
          f"blender_version_min {low!r} is 4.2.0 or later")
    licenses = manifest.get("license")
    check(isinstance(licenses, list) and licenses and all(isinstance(l, str) and l.startswith("SPDX:") for l in licenses),
          f"license {licenses!r}: SPDX identifiers")
    for entry in manifest.get("copyright", []):
        check(re.match(r"^\d{4}(-\d{4})? \S", entry) is not None, f"copyright {entry!r}: years and a name")
    check(set(manifest.get("tags", [])) <= ADD_ON_TAGS, f"tags {manifest.get('tags')!r}")
    platforms = manifest.get("platforms", [])
    check(set(platforms) <= PLATFORMS, f"platforms {platforms!r}")
    permissions = manifest.get("permissions", {})
    check(isinstance(permissions, dict) and set(permissions) <= PERMISSIONS, f"permissions {permissions!r}")
    for name, reason in permissions.items():
        check(short_line(reason), f"permission {name}'s reason {reason!r}")

    # What the zip itself says: bl_info's version, the platforms it carries.
    bl_info = next(ast.literal_eval(node.value) for node in ast.parse(init).body
                   if isinstance(node, ast.Assign) and getattr(node.targets[0], "id", "") == "bl_info")
    check(manifest.get("version") == ".".join(map(str, bl_info["version"])),
          f"version {manifest.get('version')} is bl_info's {bl_info['version']}")
    check(manifest.get("name") == bl_info["name"], "the name is bl_info's")
    check(sorted(platforms) == sorted(LIB_FOLDERS.get(c, c) for c in carried),
          f"platforms {platforms} are those whose libraries the zip carries ({sorted(carried)})")


main(sys.argv[1])
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
