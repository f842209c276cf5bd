#ifndef PICTUREGUARD_H
#define PICTUREGUARD_H

#include <QByteArray>
#include <QSize>

// Checks of a picture file's bytes, made before Qt's reader decodes them, for what costs
// more than the pixels the file claims: text that inflates, a picture inside a picture,
// tiles larger than the picture, endless progressive scans. Each format that Qt reads here
// is either checked or refused.

enum class GuardVerdict
{
    Pass,
    TooLarge,
    Unreadable
};

// The most scans a progressive JPEG may take per picture of largest_picture pixels; a
// smaller picture may take proportionally more, up to largest_jpeg_scans. Encoders write
// about ten.
constexpr int jpeg_scans_at_largest = 32;
constexpr int largest_jpeg_scans = 300;

// True when the loader knows how to bound a picture of this reader format (as
// QImageReader names it) before decoding it.
bool format_guarded(const QByteArray& format);

// The size that the first bytes of a file tell, read here for formats whose reader would
// read more than these bytes to learn it or complain when they end: a PNG's IHDR (its
// reader inflates every text chunk before the pixels), a JPEG's frame header, a TIFF's
// first directory when these bytes hold it. Invalid when these bytes do not tell it.
QSize head_size(const QByteArray& head, const QByteArray& format);

// The largest picture Qt's GIF reader can make of a GIF file, which QImageReader::size()
// does not always tell: the logical screen, which clips every frame; a screen without
// width or height is widened to the right and bottom edges of every frame. Invalid when
// the bytes are no GIF.
QSize gif_canvas(const QByteArray& bytes);

// Checks a whole file in the given reader format. Text chunks of PNG pictures (also those
// inside an icon) are renamed in place so that the reader skips them instead of inflating
// and keeping them; the pixels stay as they were. Pass means the decode costs about what
// the claimed size says.
GuardVerdict guard_picture(QByteArray* bytes, const QByteArray& format);

#endif // PICTUREGUARD_H
