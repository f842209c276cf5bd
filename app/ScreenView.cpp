/*
 * Draws a one-bit plane enlarged, with its marks and frame, and turns left presses and drags into
 * plane pixels. setPlane copies the rows into a mono image and sets the screen's size; the other
 * setters change the zoom, marks and frame, and paintEvent reads all of this state. Plane and view
 * are related by border plus pixel times zoom, so sizeHint, pixelCentre, screenPixel and
 * paintEvent must change together.
 */
#include "ScreenView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

ScreenView::ScreenView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole exposed area itself, so Qt need not clear it first; whatever it
    // left unpainted would show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRgb ScreenView::groundColour()
{
    return qRgb(0x9a, 0xa5, 0x8a);
}

QRgb ScreenView::darkColour()
{
    return qRgb(0x1c, 0x22, 0x1a);
}

QRgb ScreenView::lightColour()
{
    return qRgb(0xb4, 0xbf, 0xa2);
}

void ScreenView::setPlane(const BitPlane& plane)
{
    // Format_Mono keeps its rows as the plane does: leftmost pixel in bit 7, so the rows
    // are copied as they are.
    QImage image(std::max(plane.width, 1), std::max(plane.height, 1), QImage::Format_Mono);
    // When the image cannot be allocated, the plane shown before stays, along with its size.
    if (image.isNull())
        return;
    image.setColorTable({lightColour(), darkColour()});
    image.fill(0);
    // Copied row by row because QImage pads each line to 32 bits, which the plane's stride need
    // not do: a line of 40 pixels takes 8 bytes here, not 5.
    for (int y = 0; y < plane.height; ++y)
        std::memcpy(image.scanLine(y), plane.row(y), std::size_t(plane.stride));
    shown = image;
    screenW = std::max(plane.width, int(screenWidth));
    screenH = std::max(plane.height, int(screenHeight));
    updateGeometry();
    resize(sizeHint());
    update();
}

void ScreenView::setMarks(QVector<QRect> newMarks)
{
    marks = std::move(newMarks);
    update();
}

void ScreenView::setFrame(const QRect& frame)
{
    screenFrame = frame;
    update();
}

namespace {

// Where the pointer of a mouse event is, in the widget's coordinates.
QPoint pointerOf(const QMouseEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

} // namespace

// The result is not clamped: over the bezel or past the plane it may be a pixel the plane does not
// have, so receivers of pulled must allow for that.
QPoint ScreenView::screenPixel(const QMouseEvent* event) const
{
    const QPoint at = pointerOf(event);
    return QPoint((at.x() - border) / pixelZoom, (at.y() - border) / pixelZoom);
}

void ScreenView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit pulled(screenPixel(event));
}

void ScreenView::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() is Qt::NoButton, so the buttons held down are tested instead.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    emit pulled(screenPixel(event));
}

void ScreenView::setZoom(int zoom)
{
    pixelZoom = std::max(zoom, 1);
    updateGeometry();
    resize(sizeHint());
    update();
}

// Raising the size to the screen's first also keeps the divisors above zero. A 128 x 64 plane
// gives min(8, 5, 6) = 5; for 726 x 480 both quotients are 0 and the result is raised to 1.
int ScreenView::fittingZoom(int width, int height)
{
    const int w = std::max(width, int(screenWidth));
    const int h = std::max(height, int(screenHeight));
    return std::max(1, std::min({8, 640 / w, 384 / h}));
}

QPoint ScreenView::pixelCentre(int x, int y) const
{
    return QPoint(border + x * pixelZoom + pixelZoom / 2, border + y * pixelZoom + pixelZoom / 2);
}

QSize ScreenView::sizeHint() const
{
    return QSize(2 * border + screenW * pixelZoom, 2 * border + screenH * pixelZoom);
}

// The pixels of the plane under source in the screen's colours. Made bit by bit: a one-bit
// QImage::copy of the part and its conversion for drawing took 1.6 ms of the 2.5 ms that a
// first paint of 726 x 480 pixels took, this takes about a fifth of that.
QImage ScreenView::shownPart(const QRect& source) const
{
    QImage part(source.size(), QImage::Format_RGB32);
    if (part.isNull())
        return part;
    const QRgb colours[2] = {lightColour(), darkColour()};
    for (int y = 0; y < source.height(); ++y) {
        const uchar* bits = shown.constScanLine(source.top() + y);
        auto* out = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0, at = source.left(); x < source.width(); ++x, ++at)
            out[x] = colours[(bits[at >> 3] >> (7 - (at & 7))) & 1];
    }
    return part;
}

void ScreenView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, QColor(0x3a, 0x3d, 0x40));
    const int z = pixelZoom;
    const QRect screen(border, border, screenW * z, screenH * z);
    painter.fillRect(screen.intersected(exposed), QColor(lightColour()));

    // Only the plane's pixels under the exposed part are scaled and drawn.
    const QRect area =
        exposed.intersected(QRect(border, border, shown.width() * z, shown.height() * z));
    if (!area.isEmpty()) {
        // The exposed part is widened to whole plane pixels, so that scaling is by exactly z. At
        // zoom 4, exposed columns 17 to 30 give pixels 2 to 5, and the target starts at column 16.
        // right and bottom are inclusive, hence the + 1 in the source's size.
        const int left = (area.left() - border) / z;
        const int top = (area.top() - border) / z;
        const int right = (area.right() - border) / z;
        const int bottom = (area.bottom() - border) / z;
        const QRect source(left, top, right - left + 1, bottom - top + 1);
        const QRect target(border + left * z, border + top * z, source.width() * z,
                           source.height() * z);
        painter.drawImage(target, shownPart(source));
        // Each line covers the last view column or row of the pixel before it; running to right +
        // 1 and bottom + 1 closes the far edge of the last pixel too.
        if (z >= 3) {
            QPen gap{QColor(groundColour())};
            gap.setWidth(1);
            painter.setPen(gap);
            for (int x = left; x <= right + 1; ++x)
                painter.drawLine(border + x * z - 1, target.top(), border + x * z - 1,
                                 target.bottom());
            for (int y = top; y <= bottom + 1; ++y)
                painter.drawLine(target.left(), border + y * z - 1, target.right(),
                                 border + y * z - 1);
        }
    }

    QPen frame{QColor(0xe0, 0x20, 0x20)};
    frame.setWidth(2);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    for (const QRect& mark : marks) {
        const QRect at(border + mark.x() * z, border + mark.y() * z, mark.width() * z,
                       mark.height() * z);
        // Moved in by one because the pen is two wide: the red stays within the marked cells.
        if (at.intersects(exposed))
            painter.drawRect(at.adjusted(1, 1, -1, -1));
    }

    if (!screenFrame.isEmpty()) {
        QPen blue{QColor(0x20, 0x60, 0xe0)};
        blue.setWidth(2);
        painter.setPen(blue);
        const QRect at(border + screenFrame.x() * z, border + screenFrame.y() * z,
                       screenFrame.width() * z, screenFrame.height() * z);
        // Moved out by one instead, so the blue surrounds the framed pixels; drawn last, it lies
        // over any red mark.
        painter.drawRect(at.adjusted(-1, -1, 1, 1));
    }
}
