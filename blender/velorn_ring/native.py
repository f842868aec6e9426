"""The native side of the add-on: the Velorn module itself (Velorn.qdx), run
as a host runs it, and the test host's mesh library (VelornMesh), which turns
the module's grid into the mesh `velorn run` writes. Both come for this
platform from the add-on's lib folder; the preferences may name another
module."""

import array
import ctypes
import json
import os
import platform
import struct
import sys
import tempfile

from .mesh_result import MeshResult

WINDOWS = sys.platform == "win32"
MODULE_NAME = "Velorn.qdx"
MESH_LIBRARY_NAME = "VelornMesh.dll" if WINDOWS else "VelornMesh.so"


class VelornError(Exception):
    """A failure to tell the user in one line."""


def platform_folder():
    """The lib folder's name for this platform, such as linux-x86_64."""
    system = "windows" if WINDOWS else sys.platform.rstrip("0123456789")
    machine = platform.machine().lower()
    machine = {"amd64": "x86_64", "x64": "x86_64"}.get(machine, machine)
    return f"{system}-{machine}"


def library_folder():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib", platform_folder())


def host_path(path):
    """A path as the test host's library takes it: UTF-8 on Windows, the
    name's bytes elsewhere."""
    return path.encode("utf-8") if WINDOWS else os.fsencode(path)


def module_path_units(path):
    """The full path as the module is given it: NUL-terminated UTF-16. A name
    byte that is not UTF-8 travels as a lone surrogate, as the module's Linux
    reader expects."""
    text = os.path.abspath(path) if WINDOWS else os.fsdecode(os.path.abspath(os.fsencode(path)))
    return ctypes.create_string_buffer(text.encode("utf-16-le", "surrogatepass") + b"\0\0")


def _load(path, what):
    if not os.path.isfile(path):
        raise VelornError(f"{what} {path}: no such file")
    try:
        return ctypes.CDLL(path)
    except OSError as error:
        raise VelornError(f"{what} {path}: cannot be loaded ({error})") from None


def _unload(library):
    import _ctypes

    close = getattr(_ctypes, "FreeLibrary" if WINDOWS else "dlclose", None)
    if close is not None:
        close(library._handle)


def _copy(pointer, count, code):
    """count items of the C array at pointer as an array of type code ("f"
    or "i"), which Blender's foreach_set copies in one go."""
    items = array.array(code)
    if count > 0:
        items.frombytes(ctypes.string_at(pointer, count * items.itemsize))
    return items


class Ring:
    """One execution's mesh: flat arrays of 32-bit floats and integers, three
    numbers a vertex or face, three a face corner's normal, two its texture
    coordinates, two an edge's vertices; the vertices' normals where each has
    one (else None)."""

    def __init__(self, result):
        self.rows, self.columns = result.RowCount, result.ColumnCount
        self.vertex_count, self.face_count = result.VertexCount, result.FaceCount
        corners = 3 * result.FaceCount
        self.vertices = _copy(result.Vertices, 3 * result.VertexCount, "f")
        self.faces = _copy(result.Faces, corners, "i")
        self.corner_normals = _copy(result.CornerNormals, 3 * corners, "f")
        self.corner_uvs = _copy(result.CornerUvs, 2 * corners, "f")
        self.vertex_normals = _copy(result.VertexNormals, 3 * result.VertexCount, "f") if result.VertexNormals else None
        self.edge_count = result.EdgeCount
        self.edges = _copy(result.Edges, 2 * result.EdgeCount, "i")
        self.corner_edges = _copy(result.CornerEdges, corners, "i")
        self.flat = bool(result.Flat)
        self.extent = tuple(result.Extent)
        self.findings = result.Findings.decode("utf-8").splitlines()
        self.crossings = result.Crossings.decode("utf-8")


class MeshLibrary:
    """The test host's mesh library and what it says about the settings."""

    def __init__(self, path):
        self.library = _load(path, "mesh library")
        lib = self.library
        try:
            lib.VelornMeshDescription.restype = ctypes.c_char_p
            lib.VelornMeshDescription.argtypes = []
            lib.VelornMeshDecimalSeparator.restype = ctypes.c_uint16
            lib.VelornMeshDecimalSeparator.argtypes = []
            lib.VelornMeshSettingsFile.restype = ctypes.c_int64
            lib.VelornMeshSettingsFile.argtypes = [ctypes.c_char_p, ctypes.c_uint16, ctypes.POINTER(ctypes.c_void_p)]
            lib.VelornMeshFreeText.restype = None
            lib.VelornMeshFreeText.argtypes = [ctypes.c_void_p]
            lib.VelornMeshBuild.restype = ctypes.POINTER(MeshResult)
            lib.VelornMeshBuild.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_double, ctypes.c_double,
                                            ctypes.c_int32]
            lib.VelornMeshFree.restype = None
            lib.VelornMeshFree.argtypes = [ctypes.POINTER(MeshResult)]
        except AttributeError as error:
            _unload(lib)
            raise VelornError(f"mesh library {path}: not this add-on's ({error})") from None
        self.description = json.loads(lib.VelornMeshDescription().decode("utf-8"))
        self.buffer_size = self.description["layout"]["BufferSize"]

    def decimal_separator(self):
        return self.library.VelornMeshDecimalSeparator()

    def settings_file(self, values, separator):
        """The settings file's bytes, as the test host writes them."""
        text = ctypes.c_void_p()
        size = self.library.VelornMeshSettingsFile(json.dumps(values).encode("utf-8"), separator, ctypes.byref(text))
        try:
            if size < 0:
                raise VelornError(ctypes.string_at(text).decode("utf-8"))
            return ctypes.string_at(text, size)
        finally:
            self.library.VelornMeshFreeText(text)

    def build(self, settings_path, buffer, scale, crease_angle, find_crossings):
        """The Ring of an executed buffer, or VelornError with the reason."""
        result = self.library.VelornMeshBuild(host_path(settings_path), buffer, scale, crease_angle,
                                              1 if find_crossings else 0)
        try:
            if result.contents.Error is not None:
                raise VelornError(result.contents.Error.decode("utf-8"))
            return Ring(result.contents)
        finally:
            self.library.VelornMeshFree(result)


class Module:
    """Velorn.qdx, loaded as a host loads it."""

    def __init__(self, path, mesh_library):
        self.path = path
        self.library = _load(path, "module")
        try:
            self.name_function = self.library.PluginNameKX7
            self.exec_function = self.library.PluginExecKX7
        except AttributeError:
            _unload(self.library)
            raise VelornError(f"module {path}: not a Velorn module (PluginExecKX7 is missing)") from None
        self.name_function.restype = ctypes.c_void_p
        self.name_function.argtypes = []
        self.exec_function.restype = None
        self.exec_function.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p]
        # The module fixed its separator when it was loaded, just now.
        self.separator = mesh_library.decimal_separator()

    def name(self):
        units = ctypes.cast(self.name_function(), ctypes.POINTER(ctypes.c_uint16))
        text = []
        while units[len(text)] != 0:
            text.append(units[len(text)])
        return struct.pack(f"<{len(text)}H", *text).decode("utf-16-le", "replace")

    def execute(self, settings_path, buffer):
        path = module_path_units(settings_path)
        path_ref = ctypes.c_void_p(ctypes.addressof(path))
        self.exec_function(ctypes.byref(path_ref), buffer)

    def close(self):
        _unload(self.library)


class Libraries:
    """The mesh library, and the module the preferences name (or the one in
    the add-on), loaded once and kept while the add-on is enabled."""

    def __init__(self):
        folder = library_folder()
        if not os.path.isdir(folder):
            carried = sorted(os.listdir(os.path.dirname(folder))) if os.path.isdir(os.path.dirname(folder)) else []
            raise VelornError(f"no libraries for this platform ({platform_folder()}); the add-on carries them for "
                              f"{', '.join(carried) or 'none'}")
        self.mesh = MeshLibrary(os.path.join(folder, MESH_LIBRARY_NAME))
        self.module = None

    def module_for(self, path):
        path = os.path.abspath(path) if path else os.path.join(library_folder(), MODULE_NAME)
        if self.module is None or self.module.path != path:
            self.close_module()
            self.module = Module(path, self.mesh)
        return self.module

    def close_module(self):
        if self.module is not None:
            self.module.close()
            self.module = None

    def ring(self, values, crease_angle, scale, find_crossings, module_path=""):
        """The mesh of one execution of the module with these settings (a dict
        keyed by the settings file's key names), its points times scale: a
        Ring."""
        module = self.module_for(module_path)
        text = self.mesh.settings_file(values, module.separator)
        descriptor, path = tempfile.mkstemp(prefix="velorn-", suffix=".ini")
        try:
            with os.fdopen(descriptor, "wb") as file:
                file.write(text)
            buffer = ctypes.create_string_buffer(self.mesh.buffer_size)
            module.execute(path, buffer)
            return self.mesh.build(path, buffer, scale, crease_angle, find_crossings)
        finally:
            os.remove(path)

    def close(self):
        self.close_module()
        _unload(self.mesh.library)
