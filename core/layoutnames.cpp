// The layouts' names and sizes, apart from the packing: the readers of options need
// them without pixels.
#include "layouts.h"

namespace core {

const char* layout_name(Layout layout)
{
    switch (layout) {
    case Layout::Variant:
        return "variant";
    case Layout::Ml16:
        return "ml16";
    case Layout::Xbm:
        return "xbm";
    case Layout::Pages:
        return "pages";
    case Layout::Ml:
    default:
        return "ml";
    }
}

bool layout_from_name(std::string_view name, Layout* layout)
{
    // Comparing with layout_name keeps the spellings in one place, but a new layout must join this
    // list too or its name is not recognised. Without a match *layout keeps its value.
    for (Layout l : {Layout::Ml, Layout::Variant, Layout::Ml16, Layout::Xbm, Layout::Pages})
        if (name == layout_name(l)) {
            *layout = l;
            return true;
        }
    return false;
}

} // namespace core

std::int64_t layout_size(Layout layout, int width, int height)
{
    if (width < 0 || height < 0)
        return -1;
    // Widened before multiplying, since W * H can exceed an int. A 10 x 3 picture takes 6 bytes in
    // ml, xbm and ml16, 4 in variant and 10 in pages.
    const std::int64_t W = width, H = height;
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
