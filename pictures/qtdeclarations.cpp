/*
 * Carries declarations between Qt types and the core reader. parse_declarations turns bytes into a
 * Qt ParsedText; the other functions rebuild a core record from it through declared, let core
 * answer, and convert the answer back. Both directions keep the arrays in their order, so an index
 * that core returns names the same array in the caller's record. Nothing is kept between calls.
 */
#include "qtdeclarations.h"

namespace {

// The text as the reader holds it; the bytes only when they are read.
core::ParsedText declared(const ParsedText& parsed, bool withBytes)
{
    // Without withBytes each array goes over with its name and sizes but an empty byte vector, so
    // a core function that reads the values needs true here.
    core::ParsedText text;
    text.arrays.reserve(parsed.arrays.size());
    for (const ParsedArray& array : parsed.arrays) {
        core::ParsedArray& to = text.arrays.emplace_back();
        to.name = array.name.toStdString();
        to.words = array.words;
        to.rows = array.rows;
        to.values = array.values;
        if (withBytes)
            to.bytes = array.bytes;
    }
    text.defines.reserve(parsed.defines.size());
    for (const auto& define : parsed.defines)
        text.defines.emplace_back(define.first.toStdString(), define.second);
    return text;
}

} // namespace

bool parse_declarations(const QByteArray& text, ParsedText* parsed, ParseError* error,
                        bool plainWords)
{
    core::ParsedText read;
    core::ParseError wrong;
    // The outcome is handed on whether or not the reading succeeded: parsed is replaced by what
    // core has put in read, and error by what is in wrong. Callers must go by the returned value.
    const bool ok = core::parse_declarations(
        std::string_view(text.constData(), std::size_t(text.size())), &read, &wrong, plainWords);
    *parsed = ParsedText();
    parsed->arrays.reserve(read.arrays.size());
    for (core::ParsedArray& array : read.arrays) {
        ParsedArray& to = parsed->arrays.emplace_back();
        to.name = QString::fromStdString(array.name);
        to.words = array.words;
        to.rows = array.rows;
        to.values = array.values;
        // The bytes are moved rather than copied, as read is dropped at the end; this is why the
        // loop takes its arrays by non-const reference.
        to.bytes = std::move(array.bytes);
    }
    parsed->defines.reserve(read.defines.size());
    for (const auto& define : read.defines)
        parsed->defines.emplace_back(QString::fromStdString(define.first), define.second);
    error->line = wrong.line;
    error->column = wrong.column;
    error->message = QString::fromStdString(wrong.message);
    return ok;
}

qint64 size_constant(const ParsedText& parsed, const QString& name, const QString& suffix)
{
    // The temporary record lives until the end of the whole expression, so its defines can be
    // passed straight on.
    return core::size_constant(declared(parsed, false).defines, name.toStdString(),
                               suffix.toStdString());
}

PictureArrays picture_arrays(const ParsedText& parsed)
{
    const core::PictureArrays group = core::picture_arrays(declared(parsed, false).arrays);
    // A negative index means that the array is absent and becomes null; index 2 becomes
    // &parsed.arrays[2]. The pointers go into the caller's record, not the temporary one, and hold
    // only while its vector of arrays is left unchanged.
    const auto at = [&](int i) { return i < 0 ? nullptr : &parsed.arrays[std::size_t(i)]; };
    PictureArrays found;
    found.picture = at(group.picture);
    found.mask = at(group.mask);
    found.light = at(group.light);
    found.dark = at(group.dark);
    found.name = QString::fromStdString(group.name);
    return found;
}

QVector<QImage> decode_pictures(const ParsedText& parsed, const DecodeSettings& settings,
                                QString* problem)
{
    std::string wrong;
    const std::vector<DecodedPicture> planes =
        core::decode_pictures(declared(parsed, true), settings, &wrong);
    // An empty list is the sign of failure, and only then is problem written.
    if (planes.empty()) {
        *problem = QString::fromStdString(wrong);
        return {};
    }
    QVector<QImage> frames;
    frames.reserve(int(planes.size()));
    // light and mask are optional planes: each goes on as a pointer into the frame, or as null
    // when the frame has none.
    for (const DecodedPicture& frame : planes)
        frames.append(picture_from_planes(frame.dark, frame.light ? &*frame.light : nullptr,
                                          frame.mask ? &*frame.mask : nullptr, frame.polarity,
                                          frame.invert));
    return frames;
}
