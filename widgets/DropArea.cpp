#include "DropArea.h"

#include "loading.h"
#include "memorydevice.h"
#include "outcomes.h"
#include "qttext.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPixmap>
#include <QUrl>
#include <QVariant>

#include <algorithm>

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

namespace {

// Whether the data comes from another application, through the platform's clipboard or
// drop: asked for a picture, Qt decodes its bytes unchecked, so only its bytes are asked.
bool fromElsewhere(const QMimeData* mime)
{
    return mime->metaObject() != &QMimeData::staticMetaObject;
}

// The encoded picture that the data carries (a PNG first, then any other image type in
// the data's order), with the file name suffix its type implies; empty when it carries
// none, as an in-process QImage or QPixmap does.
QByteArray encodedPicture(const QMimeData* mime, QByteArray* suffix)
{
    QStringList types;
    for (const QString& format : mime->formats())
        if (format.startsWith(QLatin1String("image/")))
            types.insert(format == QLatin1String("image/png") ? 0 : types.size(), format);
    if (fromElsewhere(mime))
        types << QStringLiteral("application/x-qt-image");
    const QMimeDatabase database;
    for (const QString& type : types) {
        const QByteArray bytes = mime->data(type);
        if (bytes.isEmpty())
            continue;
        *suffix = database.mimeTypeForName(type).preferredSuffix().toLower().toLatin1();
        return bytes;
    }
    return QByteArray();
}

// The first URL of the data's list, read from its first bytes only, as QMimeData::urls
// reads each line: trimmed, empty lines skipped. Empty when there is none within them.
QUrl firstUrl(const QMimeData* mime)
{
    if (!mime->hasUrls())
        return QUrl();
    const QByteArray list = mime->data(QStringLiteral("text/uri-list"));
    for (int at = 0; at < std::min<qint64>(list.size(), first_lines_bound);) {
        int end = list.indexOf('\n', at);
        if (end < 0)
            end = list.size();
        if (end - at > first_lines_bound)
            return QUrl();
        // A list may end in a null character (Qt 3 wrote one).
        QByteArray line = list.mid(at, end - at);
        if (line.endsWith('\0'))
            line.chop(1);
        line = line.trimmed();
        if (!line.isEmpty())
            return QUrl::fromEncoded(line);
        at = end + 1;
    }
    return QUrl();
}

} // namespace

void DropArea::loadMime(const QMimeData* mime, const QString& pictureName)
{
    QImage image;
    QString from = pictureName;

    // Pictures too large to show and encode safely are refused before they are decoded
    // (files and encoded image data, with the loader's checks of each format) or before
    // they are turned into a 32-bit pixmap (an in-process image).
    bool tooLarge = false;
    if (mime->hasImage()) {
        QByteArray suffix;
        QByteArray encoded = encodedPicture(mime, &suffix);
        if (!encoded.isEmpty() || fromElsewhere(mime)) {
            MemoryDevice device(&encoded);
            device.open(QIODevice::ReadOnly);
            LoadOutcome outcome = LoadOutcome::Unreadable;
            image = load_picture(&device, suffix, &outcome);
            tooLarge = outcome == LoadOutcome::TooLarge;
        } else {
            QVariant data = mime->imageData();
            if (data.userType() == QMetaType::QImage)
                tooLarge = !picture_size_allowed(data.value<QImage>().size());
            else if (data.userType() == QMetaType::QPixmap)
                tooLarge = !picture_size_allowed(data.value<QPixmap>().size());
            if (!tooLarge) {
                // A failed conversion leaves a null pixmap; the URLs are not tried then either.
                if (data.userType() != QMetaType::QPixmap)
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
                    data.convert(QMetaType(QMetaType::QPixmap));
#else
                    data.convert(QMetaType::QPixmap);
#endif
                image = data.value<QPixmap>().toImage();
            }
        }
    } else {
        const QUrl url = firstUrl(mime);
        if (!url.isEmpty()) {
            // A local file is loaded by its real name, so that characters such as
            // "%" or "#" in it survive; anything else is tried as it is written. Only a
            // regular file is read: a FIFO or a device would hold the window.
            LoadOutcome outcome = LoadOutcome::Unreadable;
            from = url.isLocalFile() ? url.toLocalFile() : url.toString();
            image = load_regular_picture(from, &outcome);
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
