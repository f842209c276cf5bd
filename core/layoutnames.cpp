// The layouts' names and sizes, apart from the packing: bitloom-convert's front reads the
// options with them on Qt's core library alone.
#include "layouts.h"

QString layout_name(Layout layout)
{
    switch (layout) {
    case Layout::Variant:
        return QStringLiteral("variant");
    case Layout::Ml16:
        return QStringLiteral("ml16");
    case Layout::Xbm:
        return QStringLiteral("xbm");
    case Layout::Pages:
        return QStringLiteral("pages");
    case Layout::Ml:
    default:
        return QStringLiteral("ml");
    }
}

bool layout_from_name(const QString& name, Layout* layout)
{
    for (Layout l : {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages})
        if (name == layout_name(l)) {
            *layout = l;
            return true;
        }
    return false;
}

qint64 layout_size(Layout layout, int width, int height)
{
    if (width < 0 || height < 0)
        return -1;
    const qint64 W = width, H = height;
    switch (layout) {
    case Layout::Variant:
        return (W * H + 7) / 8;
    case Layout::Ml16:
        return H * ((W + 15) / 16) * 2;
    case Layout::Pages:
        return W * ((H + 7) / 8);
    case Layout::Ml:
    case Layout::Xbm:
    default:
        return H * ((W + 7) / 8);
    }
}
