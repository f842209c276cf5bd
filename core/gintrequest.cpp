/*
 * Turns the pictures of a request into gint images and then into C text; gint_declaration runs
 * both steps and collects the result. gint_request_images first settles which pictures count and
 * whether their sizes agree, then encodes each one along one of two roads that gint_one_bit
 * chooses: gint_encode on the colours, or black and opaque bit planes from the tuning rules given
 * to gint_encode_one_bit. A set is cut into elements on either road. The two views keep a
 * reference to the view they wrap and a scratch row that each read overwrites, so the wrapped view
 * must outlive them and a row pointer must be used before the next read.
 */
#include "gintrequest.h"

#include "encoding.h"
#include "outcomes.h"
#include "tuning.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

// Four bytes per pixel; a negative width is raised to 0 first, as the cast to size_t would turn it
// into a huge allocation.
GintCellsView::GintCellsView(const GintPictureView& colours)
    : colours_(colours), row_(4 * std::size_t(std::max(0, colours.width())))
{
}

void GintCellsView::cells(int y, std::uint16_t* out) const
{
    // A view may hand back storage of its own instead of filling the buffer, as GintCroppedView
    // does, so only the returned pointer is read.
    const std::uint8_t* p = colours_.row(y, row_.data());
    const int n = width();
    // The sum is at most 765. Bytes 255, 128, 0 with alpha 200 give 383 plus the opaque flag; with
    // alpha 127 the cell keeps 383 without the flag.
    for (int x = 0; x < n; ++x, p += 4)
        out[x] = std::uint16_t((unsigned(p[0]) + p[1] + p[2]) | (p[3] >= 128 ? picture_opaque : 0));
}

GintCroppedView::GintCroppedView(const GintPictureView& whole, int x, int y, int width, int height)
    : whole_(whole), x_(x), y_(y), width_(width), height_(height),
      row_(4 * std::size_t(std::max(0, whole.width())))
{
}

const std::uint8_t* GintCroppedView::row(int y, std::uint8_t*) const
{
    // The caller's buffer is passed over because it need only hold the crop's width, while the
    // wrapped view writes a whole row. An x_ of 8 skips 32 bytes. Nothing is clipped here, so the
    // rectangle must lie inside the whole picture.
    return whole_.row(y_ + y, row_.data()) + 4 * std::size_t(x_);
}

bool gint_one_bit(const ConvertSettings& settings)
{
    const PictureRules& rules = settings.rules;
    // One setting away from its default is enough. A threshold given by hand but equal to
    // default_threshold cannot be told from none and stays on the colour road.
    return rules.threshold != default_threshold || rules.invert || rules.dither != Dither::None ||
           rules.mask;
}

namespace {

// The rules of the one-bit road, with the mask as the opaque layer wants it: 1 where drawn.
PictureRules oneBitRules(const ConvertSettings& settings)
{
    PictureRules rules = settings.rules;
    rules.gray = false;
    // Replaces whatever polarity the settings hold, in the copy only.
    rules.polarity = MaskPolarity::Opaque;
    return rules;
}

// "Element 3 has ...", "The picture is ...": the subject, then the problem's own words.
std::string sentence(const std::string& subject, const GintProblem& problem)
{
    return subject + " " + problem.message() + ".";
}

std::string subjectOf(const ConvertSettings& settings, int index, int count)
{
    if (settings.kind == Kind::Set)
        return "Element " + std::to_string(index);
    if (settings.frames && count > 1)
        return "Frame " + std::to_string(index);
    return "The picture";
}

// Encodes one picture into image: by the colours, or by the one-bit rules.
bool encodeOne(const GintPictureView& picture, const ConvertSettings& settings, GintImage* image,
               GintProblem* problem)
{
    if (!gint_one_bit(settings))
        return gint_encode(picture, settings.gint.profile, image, problem);
    // The size is checked before the planes are made, as the colour road checks it.
    if (picture.width() > gint_largest_side || picture.height() > gint_largest_side ||
        picture.width() < 1 || picture.height() < 1) {
        // Empty is tested before too large, so a picture of 0 x 5000 is told as empty.
        problem->kind = picture.width() < 1 || picture.height() < 1 ? GintProblem::Empty
                                                                    : GintProblem::TooLarge;
        problem->width = picture.width();
        problem->height = picture.height();
        return false;
    }
    const PictureRules rules = oneBitRules(settings);
    BitPlane mask;
    const BitPlane plane = tuned_plane(GintCellsView(picture), rules, &mask);
    // The planes only borrow the bits of plane and mask, which must therefore live until the
    // encoder returns. Without a mask rule the opaque plane is left unset.
    GintOneBit planes;
    planes.width = plane.width;
    planes.height = plane.height;
    planes.black = plane.bits.data();
    planes.blackStride = plane.stride;
    if (rules.mask) {
        planes.opaque = mask.bits.data();
        planes.opaqueStride = mask.stride;
    }
    return gint_encode_one_bit(planes, settings.gint.profile, image, problem);
}

// The elements of a tileset under the one-bit rules: the set is judged (and dithered) as
// one picture, then cut, as the ML text's set is.
bool encodeSetOneBit(const GintPictureView& picture, const ConvertSettings& settings,
                     std::vector<GintImage>* images, std::string* problem)
{
    const PictureRules rules = oneBitRules(settings);
    OwnedRecord<Set> ml;
    OwnedRecord<Set> mask;
    const int code = tuned_set(GintCellsView(picture), settings.width, settings.height,
                               settings.borders, rules, &ml, &mask);
    if (code != 0) {
        *problem = core::encoding_message(Kind::Set, code);
        return false;
    }
    images->resize(std::size_t(ml.count));
    // Rows of an element are padded to whole bytes: a width of 8 takes 1 byte, a width of 10 takes
    // 2. The mask's elements have the same layout.
    const int stride = (ml.width + 7) / 8;
    for (int i = 0; i < ml.count; ++i) {
        GintOneBit planes;
        planes.width = ml.width;
        planes.height = ml.height;
        planes.black = ml.elements[i];
        planes.blackStride = stride;
        if (rules.mask) {
            planes.opaque = mask.elements[i];
            planes.opaqueStride = stride;
        }
        GintProblem failure;
        if (!gint_encode_one_bit(planes, settings.gint.profile, &(*images)[std::size_t(i)],
                                 &failure)) {
            *problem = sentence("Element " + std::to_string(i), failure);
            return false;
        }
    }
    return true;
}

// The checks go from the settings to the picture to the grid, and all come before the roads part,
// so a bad size is refused in the same words on both.
bool encodeSet(const GintPictureView& picture, const ConvertSettings& settings,
               std::vector<GintImage>* images, std::string* problem)
{
    const int w = settings.width;
    const int h = settings.height;
    if (w < 1 || h < 1) {
        *problem = core::element_size_message();
        return false;
    }
    if (picture.width() < 1 || picture.height() < 1) {
        *problem = core::encoding_message(Kind::Set, 1);
        return false;
    }
    // Only the element is held to gint's largest side, since each element becomes an image of its
    // own; the tileset around it may be larger.
    if (w > gint_largest_side || h > gint_largest_side) {
        GintProblem failure;
        failure.kind = GintProblem::TooLarge;
        failure.width = w;
        failure.height = h;
        *problem = sentence("Each element", failure);
        return false;
    }
    const TilesetGrid grid =
        tileset_grid(picture.width(), picture.height(), w, h, settings.borders);
    if (grid.columns <= 0 || grid.rows <= 0) {
        *problem = core::encoding_message(Kind::Set, 1);
        return false;
    }
    // The count is carried as an int later on, when the text is written and the declaration filled
    // in, so a larger grid stops here.
    if (grid.columns * grid.rows > INT_MAX) {
        *problem = core::alloc_failure_message();
        return false;
    }
    if (gint_one_bit(settings))
        return encodeSetOneBit(picture, settings, images, problem);
    images->resize(std::size_t(grid.columns * grid.rows));
    for (std::int64_t r = 0; r < grid.rows; ++r)
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            // Elements are numbered row by row: with 4 columns, row 1 and column 2 give element 6.
            // With an origin of 1 and a pitch of 9, column 2 starts at x 19.
            const std::int64_t i = r * grid.columns + c;
            const GintCroppedView element(picture, int(grid.origin + c * grid.pitchX),
                                          int(grid.origin + r * grid.pitchY), w, h);
            GintProblem failure;
            if (!gint_encode(element, settings.gint.profile, &(*images)[std::size_t(i)],
                             &failure)) {
                *problem = failure.kind == GintProblem::NoMemory
                               ? core::alloc_failure_message()
                               : sentence("Element " + std::to_string(i), failure);
                return false;
            }
        }
    return true;
}

} // namespace

std::string gint_size_problem(int width, int height)
{
    // The limit itself is allowed. Sizes below 1 also pass here; gint_request_images refuses them
    // as empty.
    if (width <= gint_largest_side && height <= gint_largest_side)
        return std::string();
    GintProblem problem;
    problem.kind = GintProblem::TooLarge;
    problem.width = width;
    problem.height = height;
    return sentence("The picture", problem);
}

bool gint_request_images(const ConvertSettings& settings,
                         const std::vector<const GintPictureView*>& pictures,
                         std::vector<GintImage>* images, std::string* problem)
{
    const Kind kind = settings.kind == Kind::Set ? Kind::Set : Kind::Image;
    // Cleared first, so that an early refusal does not leave the images of a previous call.
    images->clear();
    if (pictures.empty() || pictures.front() == nullptr) {
        *problem = core::encoding_message(kind, 1);
        return false;
    }
    if (settings.kind == Kind::Set)
        return encodeSet(*pictures.front(), settings, images, problem);
    // Without frames only the first picture is read, and further ones are ignored.
    const std::size_t count = settings.frames ? pictures.size() : 1;
    const GintPictureView& first = *pictures.front();
    // All frames are compared before the first is encoded, so a mismatch costs no encoding. A null
    // frame is answered with the same message.
    for (std::size_t i = 0; i < count; ++i)
        if (pictures[i] == nullptr || pictures[i]->width() != first.width() ||
            pictures[i]->height() != first.height()) {
            *problem = "The frames differ in size.";
            return false;
        }
    images->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        GintProblem failure;
        if (encodeOne(*pictures[i], settings, &(*images)[i], &failure))
            continue;
        // Frames encoded before the failing one are dropped, so the caller never gets a partial
        // list.
        images->clear();
        if (failure.kind == GintProblem::Empty)
            *problem = core::encoding_message(kind, 1);
        else if (failure.kind == GintProblem::NoMemory)
            *problem = core::alloc_failure_message();
        else
            *problem = sentence(subjectOf(settings, int(i), int(count)), failure);
        return false;
    }
    return true;
}

bool write_gint_request_text(const ConvertSettings& settings, const std::vector<GintImage>& images,
                             const std::string& name, const TextSink& write)
{
    if (images.empty())
        return false;
    GintTextOptions options;
    options.generation = settings.gint.generation;
    options.include = settings.gint.include;
    options.count = settings.frames ? "FRAMES" : "COUNT";
    // A lone image takes the bare name and no pointer array. With frames even a single picture
    // goes on below and is named with _0.
    if (settings.kind != Kind::Set && !settings.frames)
        return write_gint_text(images.data(), &name, 1, nullptr, options, write);
    std::vector<std::string> names;
    names.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i)
        names.push_back(name + "_" + std::to_string(i));
    return write_gint_text(images.data(), names.data(), int(images.size()), &name, options, write);
}

GintDeclaration gint_declaration(const ConvertSettings& settings,
                                 const std::vector<const GintPictureView*>& pictures,
                                 const std::string& name)
{
    GintDeclaration declaration;
    std::vector<GintImage> images;
    if (!gint_request_images(settings, pictures, &images, &declaration.problem))
        return declaration;
    // Room for every value ("0xf7, "), each line's indent (two tabs at most, a line of 12
    // values) and the lines around them, so that the text is never moved as it grows.
    std::size_t room = 256;
    // An image of 24 values under a 5-letter name reserves 144 for the values, 6 for indents and
    // 202 for the lines around them.
    for (const GintImage& image : images)
        room += 6 * image.data.size() + 2 * (image.data.size() / 12 + 1) + 2 * (name.size() + 96);
    std::string text;
    text.reserve(room);
    const bool written =
        write_gint_request_text(settings, images, name, [&](const char* data, std::size_t n) {
            text.append(data, n);
            return true;
        });
    // The sink above accepts everything, so a false here is not a stop asked for by the caller and
    // is told as a memory failure.
    if (!written) {
        declaration.problem = core::alloc_failure_message();
        return declaration;
    }
    declaration.text = std::move(text);
    declaration.width = images.front().width;
    // The first image speaks for all: frames were checked to be of one size, and elements are cut
    // to one size.
    declaration.height = images.front().height;
    declaration.count = int(images.size());
    return declaration;
}
