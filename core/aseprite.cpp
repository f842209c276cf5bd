/*
 * Turns the JSON text of a sprite sheet into frames and tags, then serves each frame as a picture
 * view cut from the sheet. JsonReader parses the whole text into a tree of Json values;
 * read_sprite_sheet walks that tree, with frameOf checking one frame at a time, and fills a
 * SpriteSheet. That sheet and its loaded picture then go to sheet_frames, which checks the
 * rectangles against the real picture before it makes the views. Both steps return an empty string
 * on success and otherwise the first problem they meet.
 */
#include "aseprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// A JSON value, as much of it as a sheet needs.
struct Json
{
    // The type says which of the members below holds the value. A fresh Json is Null, so reading
    // null has nothing to change.
    enum Type
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    } type = Null;
    double number = 0;
    bool truth = false;
    std::string text;
    std::vector<Json> items;                          // an array's
    std::vector<std::pair<std::string, Json>> fields; // an object's, in the file's order

    // Searches in file order, so the first of two equal names wins. A value that is no object has
    // no fields and gives nullptr, which lets callers ask without checking the type first.
    const Json* field(const char* name) const
    {
        for (const auto& entry : fields)
            if (entry.first == name)
                return &entry.second;
        return nullptr;
    }
};

// A strict reader of JSON text; nesting is bounded so that no input exhausts the stack.
class JsonReader
{
  public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // One value must fill the text: after it nothing but blanks may follow, so "{} x" is refused.
    // On failure the value may be partly filled.
    bool document(Json* value)
    {
        if (!read(value, 0))
            return false;
        blanks();
        return at_ == text_.size();
    }

  private:
    void blanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }
    // Skips blanks, then moves past c if it is next. When it is not, the caller can still try
    // another character at the same place.
    bool take(char c)
    {
        blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Does not skip blanks, and leaves the position alone when the spelling differs. compare stops
    // at the end of the text, so a word cut short there simply differs.
    bool word(const char* spelt)
    {
        const std::size_t length = std::strlen(spelt);
        if (text_.compare(at_, length, spelt) != 0)
            return false;
        at_ += length;
        return true;
    }
    // Needs exactly four digits: "00e9" gives 0xe9. After a failure the position may stand among
    // the digits, but string then gives up the whole text.
    bool hex(unsigned* value)
    {
        *value = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            if (at_ >= text_.size())
                return false;
            const char c = text_[at_];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            *value = *value * 16 + unsigned(digit);
        }
        return true;
    }
    // Each continuation byte carries six bits and the lead byte the rest. For 0xe9 the second
    // branch gives 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
    static void utf8(unsigned code, std::string* out)
    {
        if (code < 0x80) {
            *out += char(code);
        } else if (code < 0x800) {
            *out += char(0xc0 | code >> 6);
            *out += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            *out += char(0xe0 | code >> 12);
            *out += char(0x80 | (code >> 6 & 0x3f));
            *out += char(0x80 | (code & 0x3f));
        } else {
            *out += char(0xf0 | code >> 18);
            *out += char(0x80 | (code >> 12 & 0x3f));
            *out += char(0x80 | (code >> 6 & 0x3f));
            *out += char(0x80 | (code & 0x3f));
        }
    }
    // Appends to out, so callers pass it in empty. Text that ends before the closing quote gives
    // false.
    bool string(std::string* out)
    {
        if (!take('"'))
            return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // JSON wants control characters escaped. Without the cast, UTF-8 bytes from 0x80 up
            // would be negative where char is signed, and would be refused here.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            const char escaped = text_[at_++];
            const char* from = "\"\\/bfnrt";
            const char* to = "\"\\/\b\f\n\r\t";
            // The two strings pair by position: n is at index 5 of from, and the line feed at
            // index 5 of to. strchr also finds the terminator, so a zero byte has to be excluded.
            if (const char* found = std::strchr(from, escaped); found && escaped != 0) {
                *out += to[found - from];
                continue;
            }
            unsigned code = 0;
            if (escaped != 'u' || !hex(&code))
                return false;
            // A high surrogate must be followed at once by an escaped low one. D83D and DE00 give
            // 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
            if (code >= 0xd800 && code < 0xdc00) {
                unsigned low = 0;
                if (!word("\\u") || !hex(&low) || low < 0xdc00 || low >= 0xe000)
                    return false;
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }
            utf8(code, out);
        }
        return false;
    }
    bool number(double* value)
    {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        // Gathers a run of number characters and leaves the judging to strtod. The test for 0 is
        // needed because strchr would match its own terminator.
        while (at_ < text_.size() && text_[at_] != 0 &&
               std::strchr("0123456789.eE+-", text_[at_]) != nullptr)
            ++at_;
        if (at_ == start)
            return false;
        const std::string spelt = text_.substr(start, at_ - start);
        char* end = nullptr;
        *value = std::strtod(spelt.c_str(), &end);
        // strtod must use up the whole run, so "1-2" fails, and 1e999 is refused as infinite.
        // Later range checks can thus count on finite numbers.
        return end == spelt.c_str() + spelt.size() && std::isfinite(*value);
    }
    bool read(Json* value, int depth)
    {
        // The root has depth 0, so a value inside 64 containers is read and one inside 65 is
        // refused.
        if (depth > 64)
            return false;
        blanks();
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value->type = Json::Object;
            if (take('}'))
                return true;
            // After a comma another name has to come, so a trailing comma fails in string.
            do {
                std::pair<std::string, Json> entry;
                if (!string(&entry.first) || !take(':') || !read(&entry.second, depth + 1))
                    return false;
                value->fields.push_back(std::move(entry));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++at_;
            value->type = Json::Array;
            if (take(']'))
                return true;
            do {
                // The item is made in place and read there. Its address holds during the call, as
                // the recursion grows the item's own vectors and not this one.
                value->items.emplace_back();
                if (!read(&value->items.back(), depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            value->type = Json::String;
            return string(&value->text);
        }
        if (word("true") || word("false")) {
            value->type = Json::Bool;
            // c was taken before word moved the position, so it still tells true from false.
            value->truth = c == 't';
            return true;
        }
        if (word("null"))
            return true;
        // Whatever is left is tried as a number; a character that cannot be part of one makes
        // number fail.
        value->type = Json::Number;
        return number(&value->number);
    }

    // Held by reference: the text must outlive the reader, which is why read_sprite_sheet keeps
    // body in a named string.
    const std::string& text_;
    std::size_t at_ = 0;
};

// The whole number in field name of object, when there is one in 0..limit.
bool count(const Json* object, const char* name, int limit, int* value)
{
    const Json* field = object ? object->field(name) : nullptr;
    // The range is tested before the conversion, since converting a double that does not fit an
    // int is undefined. A missing field and a bad one both give false and leave *value as it was.
    if (!field || field->type != Json::Number || field->number < 0 || field->number > limit ||
        field->number != std::floor(field->number))
        return false;
    *value = int(field->number);
    return true;
}

bool rectangle(const Json* object, int* x, int* y, int* width, int* height)
{
    // With each field at most 1048576, an offset plus a size still fits an int, which the sums in
    // frameOf and sheet_frames need.
    const int most = 1 << 20;
    return count(object, "x", most, x) && count(object, "y", most, y) &&
           count(object, "w", most, width) && count(object, "h", most, height);
}

bool size(const Json* object, int* width, int* height)
{
    const int most = 1 << 20;
    return count(object, "w", most, width) && count(object, "h", most, height);
}

// One frame of the sheet, or what is wrong with it.
std::string frameOf(const Json& entry, int index, SheetFrame* frame)
{
    const std::string which = "frame " + std::to_string(index);
    if (entry.type != Json::Object ||
        !rectangle(entry.field("frame"), &frame->x, &frame->y, &frame->width, &frame->height))
        return which + " has no frame rectangle";
    // SheetFrameView copies rows straight across and cannot turn a frame upright, so a rotated one
    // is refused.
    const Json* rotated = entry.field("rotated");
    if (rotated && rotated->type == Json::Bool && rotated->truth)
        return which + " is rotated: export the sheet without rotation";
    // Defaults for an untrimmed frame: its canvas is its own size, and left and top stay 0.
    frame->canvasWidth = frame->width;
    frame->canvasHeight = frame->height;
    if (const Json* canvas = entry.field("sourceSize"))
        if (!size(canvas, &frame->canvasWidth, &frame->canvasHeight))
            return which + " has a bad sourceSize";
    if (const Json* placed = entry.field("spriteSourceSize")) {
        // These two must be valid numbers but are then dropped; the size on the sheet is the one
        // that gets drawn.
        int width = 0, height = 0;
        if (!rectangle(placed, &frame->left, &frame->top, &width, &height))
            return which + " has a bad spriteSourceSize";
    }
    // The view copies without bounds checks, so the frame has to lie inside its canvas. A width of
    // 10 at left 7 reaches 17 and is refused on a canvas 16 wide.
    if (frame->width < 1 || frame->height < 1 || frame->left + frame->width > frame->canvasWidth ||
        frame->top + frame->height > frame->canvasHeight)
        return which + " does not fit its canvas";
    // A frame without a duration keeps 0; one that is present but bad is an error.
    if (entry.field("duration") && !count(&entry, "duration", 65535, &frame->duration))
        return which + " has a bad duration";
    return std::string();
}

} // namespace

bool is_json_object(const unsigned char* data, std::size_t size)
{
    std::size_t at = 0;
    if (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0)
        at = 3;
    while (at < size &&
           (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n'))
        ++at;
    // Judges by the first byte after a byte order mark and blanks, so broken JSON may pass here
    // and fail in read_sprite_sheet. Empty data gives false.
    return at < size && data[at] == '{';
}

std::string read_sprite_sheet(const std::string& text, SpriteSheet* sheet)
{
    *sheet = SpriteSheet();
    Json root;
    const std::string body =
        text.compare(0, 3, "\xef\xbb\xbf") == 0 ? text.substr(3) : text; // a byte order mark
    if (!JsonReader(body).document(&root) || root.type != Json::Object)
        return "not a JSON object";
    const Json* frames = root.field("frames");
    if (!frames || (frames->type != Json::Array && frames->type != Json::Object))
        return "no frames";
    // An object's frames are taken in the file's order and their names are not used.
    const std::size_t total =
        frames->type == Json::Array ? frames->items.size() : frames->fields.size();
    if (total == 0)
        return "no frames";
    // Checked before any frame is read, and it keeps the conversions of i and total to int in
    // range.
    if (total > std::size_t(most_frames))
        return std::to_string(total) + " frames: at most " + std::to_string(most_frames) +
               " are read";
    for (std::size_t i = 0; i < total; ++i) {
        const Json& entry =
            frames->type == Json::Array ? frames->items[i] : frames->fields[i].second;
        SheetFrame frame;
        const std::string wrong = frameOf(entry, int(i), &frame);
        if (!wrong.empty())
            return wrong;
        // Frames are added as they pass, so after an error the sheet holds those before the bad
        // one.
        sheet->frames.push_back(frame);
    }
    const Json* meta = root.field("meta");
    const Json* image = meta ? meta->field("image") : nullptr;
    if (!image || image->type != Json::String || image->text.empty())
        return "no meta.image naming the sheet picture";
    sheet->image = image->text;
    // meta cannot be null here, because image was found in it. Tags are optional: a frameTags that
    // is missing or no array is passed over.
    const Json* tags = meta->field("frameTags");
    if (tags && tags->type == Json::Array) {
        for (const Json& tag : tags->items) {
            const Json* name = tag.field("name");
            int from = 0, to = 0;
            if (!name || name->type != Json::String || !count(&tag, "from", most_frames, &from) ||
                !count(&tag, "to", most_frames, &to))
                return "a frame tag without name, from and to";
            // to is inclusive, so with 6 frames a tag from 2 to 5 is accepted and becomes first 2,
            // count 4, while to 6 is refused.
            if (from > to || to >= int(total))
                return "frame tag " + name->text + " reaches past the frames";
            sheet->tags.push_back({name->text, from, to - from + 1});
        }
    }
    return std::string();
}

std::string sheet_picture_path(const std::string& json, const std::string& image)
{
    if (!image.empty() && image.front() == '/')
        return image;
    // "art/walk.json" with "walk.png" gives "art/walk.png"; a JSON path without a slash leaves the
    // image as it is.
    const std::size_t slash = json.rfind('/');
    return slash == std::string::npos ? image : json.substr(0, slash + 1) + image;
}

namespace {

// A frame of a sheet on its canvas: the sheet's rectangle at its place, transparent around.
class SheetFrameView final : public PictureView
{
  public:
    // row_ is sized through the member sheet_, as the parameter has been moved from by then. This
    // relies on sheet_ being declared before row_.
    SheetFrameView(std::shared_ptr<const PictureView> sheet, const SheetFrame& frame)
        : sheet_(std::move(sheet)), frame_(frame), row_(std::size_t(sheet_->width()))
    {
    }
    int width() const override { return frame_.canvasWidth; }
    int height() const override { return frame_.canvasHeight; }
    bool hasAlpha() const override
    {
        // A trimmed frame leaves transparent cells around it, so it has alpha even when the sheet
        // has none.
        return sheet_->hasAlpha() || frame_.width != frame_.canvasWidth ||
               frame_.height != frame_.canvasHeight;
    }
    void cells(int y, std::uint16_t* out) const override
    {
        std::fill(out, out + frame_.canvasWidth, std::uint16_t(0));
        // Canvas rows above or below the frame stay cleared. With top 3 and the frame at y 20 on
        // the sheet, canvas row 5 gives from = 2 and reads sheet row 22.
        const int from = y - frame_.top;
        if (from < 0 || from >= frame_.height)
            return;
        sheet_->cells(frame_.y + from, row_.data());
        std::copy(row_.begin() + frame_.x, row_.begin() + frame_.x + frame_.width,
                  out + frame_.left);
    }

  private:
    std::shared_ptr<const PictureView> sheet_;
    SheetFrame frame_;
    // Scratch for one whole sheet row, written by the const cells, so two threads must not call
    // cells on the same view at once.
    mutable std::vector<std::uint16_t> row_;
};

} // namespace

std::string sheet_frames(const std::shared_ptr<const PictureView>& picture,
                         const SpriteSheet& sheet,
                         std::vector<std::unique_ptr<PictureView>>* frames)
{
    frames->clear();
    for (std::size_t i = 0; i < sheet.frames.size(); ++i) {
        const SheetFrame& frame = sheet.frames[i];
        // frameOf could not test this without the picture. A rectangle past the edge would make
        // cells read outside row_, so one such frame empties the whole list.
        if (frame.x + frame.width > picture->width() ||
            frame.y + frame.height > picture->height()) {
            frames->clear();
            return "frame " + std::to_string(i) + " reaches beyond the " +
                   std::to_string(picture->width()) + " x " + std::to_string(picture->height()) +
                   " sheet";
        }
        frames->emplace_back(new SheetFrameView(picture, frame));
    }
    return std::string();
}
