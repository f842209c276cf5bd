// libFuzzer target for the reader of declarations: any text is parsed; what parses is
// written again by the text functions, which must parse back to the same arrays, and is
// unpacked in every layout its size fits. What is refused must say where, inside the text.
// A broken rule prints what broke and aborts, so libFuzzer keeps the input.

#include "qtdeclarations.h"
#include "generating.h"
#include "layouts.h"
#include "qttext.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return -1;
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    ParsedText parsed;
    ParseError error;
    if (!parse_declarations(text, &parsed, &error, size > 0 && data[0] == '{' && size % 2 == 0)) {
        if (error.line < 1 || error.line > text.count('\n') + 1 || error.column < 1 ||
            error.message.isEmpty())
            broken("a refusal without a place in the text");
        return 0;
    }
    if (parsed.arrays.empty())
        broken("a text that parses without an array");
    QByteArray again;
    for (const ParsedArray& array : parsed.arrays) {
        if (array.bytes.size() != std::size_t(array.rowBytes()) * std::size_t(array.rowCount()))
            broken("an array whose bytes are not its rows");
        ArrayFormat format;
        format.words = array.words;
        format.hex = array.values % 2 == 0;
        const QString name = array.name.isEmpty() ? QStringLiteral("list") : array.name;
        if (array.rows > 0) {
            std::vector<const unsigned char*> rows;
            for (int i = 0; i < array.rows; ++i)
                rows.push_back(array.row(i));
            again +=
                rows_declaration_bytes(rows.data(), array.rows, array.rowBytes(), name, format);
        } else {
            again += array_declaration_bytes(array.bytes.data(), array.rowBytes(), name, format);
        }
    }
    ParsedText back;
    if (!parse_declarations(again, &back, &error))
        broken("the text written from parsed arrays does not parse");
    if (back.arrays.size() != parsed.arrays.size())
        broken("the text written from parsed arrays holds other arrays");
    for (std::size_t i = 0; i < back.arrays.size(); ++i)
        if (back.arrays[i].bytes != parsed.arrays[i].bytes ||
            back.arrays[i].rows != parsed.arrays[i].rows ||
            back.arrays[i].words != parsed.arrays[i].words)
            broken("the text written from parsed arrays reads back to other bytes");
    // Unpack the first array at a few sizes in every layout; a size that does not fit is
    // refused, one that fits gives a picture of that size.
    const ParsedArray& first = parsed.arrays[0];
    for (Layout layout : {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages})
        for (int width : {1, 7, 8, 9, 16, 17})
            for (int height = 1; height <= 40; ++height) {
                DecodeSettings settings;
                settings.width = width;
                settings.height = height;
                settings.layout = layout;
                settings.layoutGiven = true;
                QString problem;
                const QVector<QImage> pictures = decode_pictures(parsed, settings, &problem);
                const bool fits = first.rowBytes() == layout_size(layout, width, height);
                if (pictures.isEmpty() == problem.isEmpty())
                    broken("a decoding that neither gives pictures nor tells why");
                if (!pictures.isEmpty() && pictures[0].size() != QSize(width, height))
                    broken("a decoded picture of another size");
                if (fits && parsed.arrays.size() == 1 && pictures.size() != first.rowCount())
                    broken("an array that fits the size gives no picture per row");
            }
    return 0;
}
