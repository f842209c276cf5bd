#include "DropArea.h"

#include "loading.h"
#include "outcomes.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QVariant>

static const char* const neutralStyle = "DropArea { background: #212223; }";
static const char* const hoverStyle = "DropArea { background: #414243; }";

DropArea::DropArea(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setResult(Ok, QString());
}

void DropArea::setResult(DropArea::AnalysisResult result, QString text)
{
    // Indexed by the kind's value: Ok, Warning, Error.
    static const char* const colours[] = {"#212223", "#4c2223", "#892223"};
    if (result < Ok || result > Error)
        return;

    setStyleSheet(QStringLiteral("DropArea { background: ") + colours[result] +
                  QStringLiteral("; }"));
    if (result == Ok)
        setText(QStringLiteral("Drag and drop an image here."));
    else
        setText(text);
}

void DropArea::dragEnterEvent(QDragEnterEvent* event)
{
    setStyleSheet(hoverStyle);
    event->acceptProposedAction();
}

void DropArea::dragLeaveEvent(QDragLeaveEvent*)
{
    setStyleSheet(neutralStyle);
}

void DropArea::dropEvent(QDropEvent* event)
{
    setStyleSheet(neutralStyle);
    // Accepted before loading, so the source sees the drop taken even if loading fails.
    event->acceptProposedAction();
    loadMime(event->mimeData(), QStringLiteral("dropped picture"));
}

void DropArea::loadMime(const QMimeData* mime, const QString& pictureName)
{
    QImage image;
    QString from = pictureName;

    // Pictures too large to show and encode safely are refused before they are decoded
    // (files) or before they are turned into a 32-bit pixmap (image data).
    bool tooLarge = false;
    if (mime->hasImage()) {
        QVariant data = mime->imageData();
        if (data.userType() == QMetaType::QImage)
            tooLarge = !picture_size_allowed(data.value<QImage>().size());
        else if (data.userType() == QMetaType::QPixmap)
            tooLarge = !picture_size_allowed(data.value<QPixmap>().size());
        if (!tooLarge) {
            // A failed conversion leaves a null pixmap; the URLs are not tried then either.
            if (data.userType() != QMetaType::QPixmap)
                data.convert(QMetaType::QPixmap);
            image = data.value<QPixmap>().toImage();
        }
    } else {
        const QList<QUrl> urls = mime->urls();
        if (!urls.isEmpty()) {
            const QUrl& url = urls.first();
            // A local file is loaded by its real name, so that characters such as
            // "%" or "#" in it survive; anything else is tried as it is written.
            LoadOutcome outcome = LoadOutcome::Unreadable;
            from = url.isLocalFile() ? url.toLocalFile() : url.toString();
            image = load_picture(from, &outcome);
            tooLarge = outcome == LoadOutcome::TooLarge;
        }
    }

    if (tooLarge)
        setResult(Error, loading_message(LoadOutcome::TooLarge));
    else if (image.isNull())
        setResult(Error, loading_message(LoadOutcome::Unreadable));
    else {
        lastSource = from;
        emit dropped(image);
    }
}

void DropArea::loadFile(const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    loadMime(&mime, QString());
}

QString DropArea::source() const
{
    return lastSource;
}
