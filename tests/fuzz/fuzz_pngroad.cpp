// libFuzzer target for the PNG road alone: the bytes after the road fuzzer's four header
// bytes (so that both share one corpus) are read by encode_png and by the loader (Qt's
// reader, as Bitloom runs it) followed by encode_image. Unless the last header byte is
// odd, every chunk's CRC is made right first, so that mutations reach the image data
// instead of stopping at the checksums. Where the PNG road takes a file, the loader must
// read it too, to the same size and the same ML and variant bytes, and png_cells must
// take it and give the cells of Qt's picture (and take nothing else); a difference prints
// what differs and aborts.

#include "QtCells.h"
#include "RoadInput.h"
#include "encoding.h"
#include "loading.h"
#include "pngcells.h"
#include "pngroad.h"
#include "qtpictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>

#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// As the road fuzzer: larger pictures are left alone, so that the time goes to the road.
constexpr std::int64_t maximumPixels = 512 * 512;

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

// Writes the right CRC after every whole chunk, from the first to the last that fits.
void mendChecksums(std::vector<unsigned char>& png)
{
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
               std::uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    std::size_t at = 8;
    while (png.size() >= 12 && at <= png.size() - 12) {
        const std::uint32_t length = be32(at);
        if (length > png.size() - 12 - at)
            break;
        const std::uint32_t crc =
            std::uint32_t(libdeflate_crc32(0, png.data() + at + 4, std::size_t(length) + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + std::size_t(i)] = (unsigned char)(crc >> (24 - 8 * i));
        at += 12 + std::size_t(length);
    }
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < RoadInput::headerSize || size - RoadInput::headerSize > INT_MAX)
        return -1;
    std::vector<unsigned char> png(data + RoadInput::headerSize, data + size);
    if ((data[3] & 1) == 0)
        mendChecksums(png);
    const unsigned char* file = png.data();
    const std::size_t length = png.size();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(file), int(length));
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize declared = QImageReader(&buffer, "png").size();
        if (std::int64_t(declared.width()) * declared.height() > maximumPixels)
            return -1;
    }

    OwnedRecord<Image> ml, variant;
    PngSize read{0, 0};
    const int code = encode_png(file, length, &ml, &variant, &read);
    Picture cells;
    const int cellsCode = png_cells(file, length, &cells);
    if (code == 1) {
        if (cellsCode != 1)
            broken("png_cells took a file that encode_png leaves to Qt");
        return 0;
    }
    if (code != 0)
        broken("encode_png failed on a small picture");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadOutcome outcome = LoadOutcome::Unreadable;
    const QImage image = load_picture(&buffer, &outcome);
    if (outcome != LoadOutcome::Loaded)
        broken("the PNG road took a file that the loader refuses");
    if (read.width != image.width() || read.height != image.height())
        broken("the PNG road read another size than Qt");
    OwnedRecord<Image> generalMl, generalVariant;
    if (encode_image(image, &generalMl, &generalVariant) != 0)
        broken("encode_image failed on a picture the PNG road took");
    if (ml.size != generalMl.size || std::memcmp(ml.data, generalMl.data, std::size_t(ml.size)))
        broken("the PNG road's ML bytes differ from encode_image's");
    if (variant.size != generalVariant.size ||
        std::memcmp(variant.data, generalVariant.data, std::size_t(variant.size)))
        broken("the PNG road's variant bytes differ from encode_image's");
    // The cells may leave a file to Qt that the one-bit road takes (a tRNS chunk that
    // changes no colour but that libpng may ignore).
    if (cellsCode == 0) {
        const Picture qt = qtCells(image);
        if (cells.width != qt.width || cells.height != qt.height || cells.cells != qt.cells)
            broken("the PNG road's cells differ from Qt's");
        if (cells.hasAlpha != qt.hasAlpha)
            broken("the PNG road's cells have alpha where Qt's picture has none, or the reverse");
    } else if (cellsCode != 1) {
        broken("png_cells failed on a small picture");
    }
    return 0;
}
