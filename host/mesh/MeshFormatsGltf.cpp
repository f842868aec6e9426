// glTF 2.0 binary, through tinygltf (header-only, built here): one mesh of
// indexed triangles with POSITION, NORMAL and TEXCOORD_0 (u, 1 - v) as
// 32-bit floats (a vertex for each normal and texture coordinate a point has) and
// UNSIGNED_INT indices, in the ring's gold (a metallic-roughness material).
// The node turns the ring's axis (Z) to glTF's up (Y) and scales the
// millimetres to glTF's metres. asset.generator is "Velorn <version>";
// asset.extras holds "settings" (the eight values under the settings file's
// key names), "creaseAngle" (degrees) and "unit" (of the positions before
// the node's scale: "millimetre").
#include <cmath>
#include <cstring>
#include <fstream>  // tinygltf names file streams even without file access
#include <sstream>

#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "host/mesh/MeshFormatsText.h"
#include "host/mesh/MeshMaterial.h"
#include "VelornVersion.h"

namespace {

// Appends the bytes of values to the buffer as a view of their own.
template <typename T>
int AddView(tinygltf::Model& model, const std::vector<T>& values, int target) {
  std::vector<unsigned char>& data = model.buffers[0].data;
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = data.size();
  view.byteLength = values.size() * sizeof(T);
  view.target = target;
  data.resize(data.size() + view.byteLength);
  std::memcpy(data.data() + view.byteOffset, values.data(), view.byteLength);
  model.bufferViews.push_back(view);
  return static_cast<int>(model.bufferViews.size() - 1);
}

int AddAccessor(tinygltf::Model& model, int view, int componentType, int type, size_t count) {
  tinygltf::Accessor accessor;
  accessor.bufferView = view;
  accessor.componentType = componentType;
  accessor.type = type;
  accessor.count = count;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size() - 1);
}

// A channel of an sRGB colour, 0 to 255, in glTF's linear terms: rounded to
// a 32-bit float, so that the platform's pow cannot change the file.
double Linear(uint32_t channel) {
  const double c = (channel & 0xff) / 255.0;
  const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  return static_cast<float>(linear);
}

std::vector<float> Floats(const std::vector<Dbl3D>& points) {
  std::vector<float> out;
  out.reserve(points.size() * 3);
  for (const Dbl3D& p : points)
    for (double c : {p.X, p.Y, p.Z}) out.push_back(static_cast<float>(c));
  return out;
}

tinygltf::Value SettingsValue(const RingSettings& s) {
  struct Value {
    tinygltf::Value operator()(int32_t v) const { return tinygltf::Value(static_cast<int>(v)); }
    tinygltf::Value operator()(double v) const { return tinygltf::Value(v); }
    tinygltf::Value operator()(bool v) const { return tinygltf::Value(v ? 1 : 0); }
  };
  tinygltf::Value::Object o;
  for (const SettingKey& key : SettingKeys) o[Utf16ToUtf8(key.Key)] = VisitField(key, s, Value{});
  return tinygltf::Value(std::move(o));
}

}  // namespace

std::string GlbFile(const MeshExport& in) {
  const Mesh& mesh = in.Millimetres;
  const RingSettings& settings = in.Settings;
  const VertexArrays arrays = SplitVertices(mesh);
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "Velorn " VELORN_VERSION;
  tinygltf::Value::Object extras;
  extras["settings"] = SettingsValue(settings);
  extras["creaseAngle"] = tinygltf::Value(mesh.CreaseAngle);
  extras["unit"] = tinygltf::Value(std::string("millimetre"));
  model.asset.extras = tinygltf::Value(std::move(extras));
  model.buffers.resize(1);

  const std::vector<float> positions = Floats(arrays.Positions), normals = Floats(arrays.Normals);
  std::vector<float> texCoords;
  texCoords.reserve(arrays.TexCoords.size() * 2);
  // glTF counts v from the image's top, OBJ and PLY from its bottom: 1 - v
  // puts an image on the ring the same way in every format.
  for (const auto& t : arrays.TexCoords)
    texCoords.push_back(static_cast<float>(t[0])), texCoords.push_back(static_cast<float>(1 - t[1]));
  std::vector<uint32_t> indices;
  indices.reserve(arrays.Triangles.size() * 3);
  for (const auto& t : arrays.Triangles) indices.insert(indices.end(), t.begin(), t.end());

  const int position = AddAccessor(model, AddView(model, positions, TINYGLTF_TARGET_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, arrays.Positions.size());
  // The bounds of the stored floats, which readers check against the data.
  std::vector<double>& lo = model.accessors[position].minValues;
  std::vector<double>& hi = model.accessors[position].maxValues;
  for (size_t k = 0; k < positions.size(); ++k) {
    const size_t axis = k % 3;
    if (k < 3) lo.push_back(positions[k]), hi.push_back(positions[k]);
    lo[axis] = std::min(lo[axis], static_cast<double>(positions[k]));
    hi[axis] = std::max(hi[axis], static_cast<double>(positions[k]));
  }
  const int normal = AddAccessor(model, AddView(model, normals, TINYGLTF_TARGET_ARRAY_BUFFER),
                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, arrays.Normals.size());
  const int texCoord = AddAccessor(model, AddView(model, texCoords, TINYGLTF_TARGET_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, arrays.TexCoords.size());
  const int index = AddAccessor(model, AddView(model, indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());

  tinygltf::Primitive primitive;
  primitive.attributes["POSITION"] = position;
  primitive.attributes["NORMAL"] = normal;
  primitive.attributes["TEXCOORD_0"] = texCoord;
  primitive.indices = index;
  primitive.material = 0;
  tinygltf::Material material;
  material.name = RingMaterial.Name;
  material.pbrMetallicRoughness.baseColorFactor = {Linear(RingMaterial.Srgb >> 16), Linear(RingMaterial.Srgb >> 8),
                                                   Linear(RingMaterial.Srgb), 1};
  material.pbrMetallicRoughness.metallicFactor = RingMaterial.Metalness;
  material.pbrMetallicRoughness.roughnessFactor = RingMaterial.Roughness;
  model.materials.push_back(material);
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  tinygltf::Mesh gltfMesh;
  gltfMesh.name = RingName;
  gltfMesh.primitives.push_back(primitive);
  model.meshes.push_back(gltfMesh);

  // The ring's axis is Z; glTF's up is Y: a quarter turn about X. glTF's
  // unit is the metre.
  tinygltf::Node node;
  node.name = RingName;
  node.mesh = 0;
  node.rotation = {-0.70710678118654752, 0, 0, 0.70710678118654752};
  node.scale = {0.001, 0.001, 0.001};
  model.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.nodes.push_back(0);
  model.scenes.push_back(scene);
  model.defaultScene = 0;

  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  writer.WriteGltfSceneToStream(&model, out, false, true);
  return out.str();
}
