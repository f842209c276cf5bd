/*
 * Keeps the names of the picture formats in one list and builds from it both the Help line and the
 * Open dialog's filters, so a format added to the list appears in both.
 */
#include "PictureFormats.h"

QStringList pictureFormats()
{
    // JPG and JPEG are both listed because each becomes a pattern of its own: "*.jpg" and
    // "*.jpeg".
    return {QStringLiteral("BMP"),  QStringLiteral("GIF"), QStringLiteral("JPG"),
            QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("PBM"),
            QStringLiteral("PGM"),  QStringLiteral("PPM"), QStringLiteral("TIFF"),
            QStringLiteral("XBM"),  QStringLiteral("XPM")};
}

QString formatsLine()
{
    return QStringLiteral("Supported formats : ") + pictureFormats().join(QLatin1Char(' ')) +
           QLatin1Char('.');
}

QStringList pictureNameFilters()
{
    // The dialog matches names without regard to case. TIFF files are as often named .tif.
    QStringList patterns;
    for (const QString& format : pictureFormats()) {
        patterns << QStringLiteral("*.") + format.toLower();
        if (format == QLatin1String("TIFF"))
            patterns << QStringLiteral("*.tif");
    }
    return {QStringLiteral("Pictures (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
            QStringLiteral("All files (*)")};
}
