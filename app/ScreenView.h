#ifndef SCREENVIEW_H
#define SCREENVIEW_H

#include <QImage>
#include <QRect>
#include <QVector>
#include <QWidget>

#include "pixels.h"

// A mock of the calculator's 128 x 64 screen showing a one-bit plane: every pixel a
// square of zoom x zoom, set bits dark, with a line of the screen's ground between pixels
// from zoom 3 on so that each pixel shows. A plane larger than the screen makes the
// screen as large as the plane. Marked rectangles (in plane pixels) are framed in red, and
// one frame (the part of a larger plane the calculator shows at once) in blue.
class ScreenView : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int screenWidth = 128;
    static constexpr int screenHeight = 64;
    static constexpr int border = 8; // the bezel around the screen, in view pixels

    explicit ScreenView(QWidget* parent = nullptr);

    void setPlane(const BitPlane& plane);
    void setMarks(QVector<QRect> marks);
    // The blue frame, in plane pixels; an empty rectangle for none.
    void setFrame(const QRect& frame);
    QRect frame() const { return screenFrame; }
    void setZoom(int zoom);
    int zoom() const { return pixelZoom; }

    // The largest zoom (1 to 8) at which the plane's screen fits in about 640 x 384.
    static int fittingZoom(int width, int height);

    // Where the centre of the plane's pixel (x, y) is drawn in the view.
    QPoint pixelCentre(int x, int y) const;

    static QRgb groundColour();
    static QRgb darkColour();
    static QRgb lightColour();

    QSize sizeHint() const override;

  signals:
    // The left button went down or moved with it held over the plane's pixel.
    void pulled(QPoint pixel);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QImage shownPart(const QRect& source) const;
    // The plane's pixel under the pointer of a mouse event.
    QPoint screenPixel(const QMouseEvent* event) const;

    QImage shown; // the plane as Format_Mono: its bytes are the plane's rows
    QVector<QRect> marks;
    QRect screenFrame;
    int pixelZoom = 4;
    int screenW = screenWidth;
    int screenH = screenHeight;
};

#endif // SCREENVIEW_H
