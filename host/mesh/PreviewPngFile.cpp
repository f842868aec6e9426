#include "host/mesh/PreviewPngFile.h"

#include <algorithm>
#include <thread>

#include <zlib.h>

namespace {

void AppendBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char type[4], const std::string& data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  AppendBigEndian(out, static_cast<uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start))));
}

// Rows first to last - 1, filtered and deflated as raw deflate data that
// ends on a byte boundary (or ends the stream, for the last piece); adler is
// the Adler-32 of the filtered bytes.
struct Piece {
  std::string Deflated;
  uLong Adler = 1;
  size_t Length = 0;
};

void Deflate(const std::vector<uint8_t>& rgb, int width, int first, int last, bool final, Piece& piece) {
  z_stream z{};
  // Runs of one byte only: a filtered picture is mostly such runs, and this
  // deflates it in a third of the time of a full search, for a file a
  // third larger.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_RLE);
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> row(stride + 1);
  uint8_t buffer[1 << 16];
  for (int y = first; y < last; ++y) {
    const uint8_t* line = rgb.data() + y * stride;
    row[0] = y == 0 ? 0 : 2;  // the first row as it is, every other one less the row above
    for (size_t k = 0; k < stride; ++k) row[k + 1] = static_cast<uint8_t>(line[k] - (y == 0 ? 0 : line[k - stride]));
    piece.Adler = adler32(piece.Adler, row.data(), static_cast<uInt>(row.size()));
    piece.Length += row.size();
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 < last ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      piece.Deflated.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
  }
  deflateEnd(&z);
}

}  // namespace

std::string PngFile(const std::vector<uint8_t>& rgb, int width, int height, int threads) {
  threads = std::clamp(threads, 1, std::max(1, height));
  std::vector<Piece> pieces(threads);
  std::vector<std::thread> workers;
  auto rows = [&](int p) { return static_cast<int>(static_cast<long long>(height) * p / threads); };
  for (int p = 1; p < threads; ++p)
    workers.emplace_back(Deflate, std::cref(rgb), width, rows(p), rows(p + 1), p + 1 == threads, std::ref(pieces[p]));
  Deflate(rgb, width, rows(0), rows(1), threads == 1, pieces[0]);
  for (std::thread& t : workers) t.join();

  std::string png("\x89PNG\r\n\x1a\n", 8), header;
  AppendBigEndian(header, static_cast<uint32_t>(width));
  AppendBigEndian(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filtered rows, not interlaced
  AppendChunk(png, "IHDR", header);
  std::string data = "\x78\x9c";  // zlib: deflate with a 32 KB window
  uLong adler = pieces[0].Adler;
  for (size_t p = 0; p < pieces.size(); ++p) {
    data += pieces[p].Deflated;
    if (p > 0) adler = adler32_combine(adler, pieces[p].Adler, static_cast<z_off_t>(pieces[p].Length));
  }
  AppendBigEndian(data, static_cast<uint32_t>(adler));
  AppendChunk(png, "IDAT", data);
  AppendChunk(png, "IEND", "");
  return png;
}
