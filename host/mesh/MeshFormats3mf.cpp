// 3D Manufacturing Format (3MF core): an OPC package, a zip
// of three parts, [Content_Types].xml, _rels/.rels and 3D/3dmodel.model.
// The model is in millimetres: one object, named after the ring, of the
// welded points and the mesh's triangles, in the ring's gold (a base
// material), with the settings in the model's metadata ("velorn:settings",
// the eight values under the settings file's key names as a JSON object).
// The zip stores its parts uncompressed, so that the bytes are the same
// wherever the file is written.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include "host/mesh/MeshFormatsText.h"
#include "host/mesh/MeshMaterial.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"
#include "VelornVersion.h"

namespace {

struct ZipPart {
  std::string Name;
  std::string Data;
};

// A zip archive of stored (uncompressed) parts, dated 1980-01-01.
std::string StoredZip(const std::vector<ZipPart>& parts) {
  constexpr uint16_t Version = 20, Stored = 0, Time = 0, Date = (1 << 5) | 1;
  std::string out, directory;
  for (const ZipPart& part : parts) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(part.Data.data()), static_cast<uInt>(part.Data.size())));
    const auto size = static_cast<uint32_t>(part.Data.size());
    const auto offset = static_cast<uint32_t>(out.size());
    const auto nameLength = static_cast<uint16_t>(part.Name.size());
    AppendLittleEndian(out, uint32_t{0x04034b50});
    for (uint16_t v : {Version, uint16_t{0}, Stored, Time, Date}) AppendLittleEndian(out, v);
    for (uint32_t v : {crc, size, size}) AppendLittleEndian(out, v);
    AppendLittleEndian(out, nameLength), AppendLittleEndian(out, uint16_t{0});
    out += part.Name, out += part.Data;

    AppendLittleEndian(directory, uint32_t{0x02014b50});
    for (uint16_t v : {Version, Version, uint16_t{0}, Stored, Time, Date}) AppendLittleEndian(directory, v);
    for (uint32_t v : {crc, size, size}) AppendLittleEndian(directory, v);
    for (uint16_t v : {nameLength, uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0}}) AppendLittleEndian(directory, v);
    AppendLittleEndian(directory, uint32_t{0}), AppendLittleEndian(directory, offset);
    directory += part.Name;
  }
  const auto directoryOffset = static_cast<uint32_t>(out.size());
  const auto count = static_cast<uint16_t>(parts.size());
  out += directory;
  AppendLittleEndian(out, uint32_t{0x06054b50});
  for (uint16_t v : {uint16_t{0}, uint16_t{0}, count, count}) AppendLittleEndian(out, v);
  AppendLittleEndian(out, static_cast<uint32_t>(directory.size())), AppendLittleEndian(out, directoryOffset);
  AppendLittleEndian(out, uint16_t{0});
  return out;
}

// Text for an element's content (attributes here hold only names of our own).
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The settings as a JSON object under the file's key names.
std::string SettingsJson(const RingSettings& s) {
  std::string out = "{";
  for (const SettingKey& key : SettingKeys) {
    if (out.size() > 1) out += ", ";
    out += '"' + Utf16ToUtf8(key.Key) + "\": ";
    struct Append {
      std::string& Out;
      void operator()(int32_t v) const { Out += std::to_string(v); }
      void operator()(double v) const { AppendDouble(Out, v); }
      void operator()(bool v) const { Out += v ? "1" : "0"; }
    };
    VisitField(key, s, Append{out});
  }
  return out + "}";
}

std::string ModelPart(const MeshExport& in) {
  const Mesh& mesh = in.Millimetres;
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(RingMaterial.Srgb & 0xffffff));
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<model unit=\"millimeter\" xml:lang=\"en-US\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" xmlns:velorn=\"urn:velorn:ring\">\n"
      " <metadata name=\"Title\">" + std::string(RingName) + "</metadata>\n"
      " <metadata name=\"Application\">Velorn " VELORN_VERSION "</metadata>\n"
      " <metadata name=\"velorn:settings\">" + XmlEscaped(SettingsJson(in.Settings)) + "</metadata>\n"
      " <resources>\n"
      "  <basematerials id=\"1\">\n"
      "   <base name=\"" + std::string(RingMaterial.Name) + "\" displaycolor=\"" + colour + "\"/>\n"
      "  </basematerials>\n"
      "  <object id=\"2\" type=\"model\" name=\"" + std::string(RingName) + "\" pid=\"1\" pindex=\"0\">\n"
      "   <mesh>\n"
      "    <vertices>\n";
  for (const Dbl3D& v : mesh.Vertices) {
    const Dbl3D p = Oriented(v, in.Up);
    out += "     <vertex x=\"", AppendDouble(out, p.X), out += "\" y=\"", AppendDouble(out, p.Y);
    out += "\" z=\"", AppendDouble(out, p.Z), out += "\"/>\n";
  }
  out += "    </vertices>\n    <triangles>\n";
  for (const auto& f : mesh.Faces)
    out += "     <triangle v1=\"" + std::to_string(f[0]) + "\" v2=\"" + std::to_string(f[1]) + "\" v3=\"" +
           std::to_string(f[2]) + "\"/>\n";
  out += "    </triangles>\n   </mesh>\n  </object>\n </resources>\n <build>\n  <item objectid=\"2\"/>\n </build>\n</model>\n";
  return out;
}

}  // namespace

std::string ThreeMfFile(const MeshExport& in) {
  const std::vector<ZipPart> parts = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
       "</Types>\n"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
       "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>"
       "</Relationships>\n"},
      {"3D/3dmodel.model", ModelPart(in)},
  };
  return StoredZip(parts);
}
