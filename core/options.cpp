/*
 * Describes the options and commands of the command line as two tables, and gives the functions
 * that look rows up, apply them, check their sum and spell them back. A value travels from the
 * command line or a manifest entry to its row's apply function, which reads it into the Request;
 * request_problem then judges the options together, so it has to run after all of them were
 * applied. command_options goes the other way, from ConvertSettings to the options that give them.
 * Functions that return a std::string message share one convention: empty means success, and other
 * text is the refusal shown to the user.
 */
#include "options.h"

#include "charset.h"
#include "names.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Builds a refusal such as --size "8": expected WxH, e.g. 8x8. The option is written as it is
// passed: the rows pass it with its dashes, while applyKey passes a bare manifest key. The value
// goes in unchanged, without escaping of quotes inside it.
std::string quoted(std::string_view option, std::string_view value, std::string_view problem)
{
    std::string text;
    text.append(option).append(" \"").append(value).append("\": ").append(problem);
    return text;
}

// "WxH" with two integers, each an optional minus and ASCII digits; the sizes are set only
// when both parts have that form.
bool readSize(std::string_view text, int* width, int* height)
{
    // Stricter than read_qt_int, which would also take blanks around the number and a plus sign: "
    // 8x8" and "+8x8" are refused here. The size test asks for at least one digit after the sign,
    // so a lone "-" fails, as does the empty part of "8x".
    const auto digits = [](std::string_view part) {
        const std::size_t sign = !part.empty() && part[0] == '-' ? 1 : 0;
        return part.size() > sign && std::all_of(part.begin() + sign, part.end(),
                                                 [](char c) { return c >= '0' && c <= '9'; });
    };
    // The first x splits the text, and the digit test on the rest refuses a second one: "8x8x8"
    // leaves "8x8" as the height, which is not all digits. A capital X separates as well.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1)))
        return false;
    // Both numbers are read before the results are combined, so that each output is written
    // whichever fails. With a width of 8 and a height too large for an int, width becomes 8,
    // height 0, and the result is false.
    const bool widthOk = read_qt_int(text.substr(0, x), width);
    const bool heightOk = read_qt_int(text.substr(x + 1), height);
    return widthOk && heightOk;
}

// Paths that name standard output, as the writer takes them.
bool namesStandardOutput(std::string_view path)
{
    // An empty path counts too, which is how a request without -o looks. Callers for whom empty
    // means "not given" have to test that themselves, as request_problem does for the tiled and
    // tileset-out paths.
    return path.empty() || path == "-" || path == "/dev/stdout";
}

// A value that must not be empty.
std::string needed(std::string_view value, const char* refusal)
{
    // The callers store the value first and return this result after, so an empty string does
    // reach the request; it is the returned refusal that keeps the request from being used.
    return value.empty() ? std::string(refusal) : std::string();
}

// "NAME:TYPE" of --object-property: the name up to the last colon, TYPE int, bool, float or
// string.
std::string readObjectProperty(std::string_view text, Request* request)
{
    // Searching from the end lets the name hold colons itself: "a:b:int" gives the name a:b and
    // the type int. A colon at position 0 would leave an empty name and is refused together with a
    // text that has none.
    const std::size_t colon = text.rfind(':');
    if (colon == 0 || colon == std::string_view::npos)
        return quoted("--object-property", text, "expected NAME:TYPE, e.g. hp:int");
    static const std::pair<const char*, PropertyType> types[] = {{"int", PropertyType::Int},
                                                                 {"bool", PropertyType::Bool},
                                                                 {"float", PropertyType::Float},
                                                                 {"string", PropertyType::String}};
    // The type is compared whole and case-sensitively, so "hp:Int" and "hp:" both fall through to
    // the message that lists the types.
    for (const auto& [word, type] : types)
        if (text.substr(colon + 1) == word) {
            // Appended rather than assigned: the row's value name ends in "...", which makes the
            // command line parser call this once for each time the option is given. The fields
            // therefore stand in the order given.
            request->objectProperties.push_back({std::string(text.substr(0, colon)), type});
            return std::string();
        }
    return quoted("--object-property", text, "the TYPE is int, bool, float or string");
}

// Gives flag rows a one-line apply function: it sets the field and returns the empty string that
// means no error. Settings that an option turns off, such as form.spaces, cannot use it and are
// set by hand in their rows.
std::string flag(bool* field)
{
    *field = true;
    return std::string();
}

// The options of "Copy command": the window spells an image's text form and a set's cutting,
// its array's name, then the one-bit rules that differ from the defaults. Each says whether
// the settings need it and sets its value (left empty for a flag).
bool spellNoSpaces(const ConvertSettings& settings, std::string*)
{
    // The option is the negative of the setting, so it is needed when spaces is false. The kind is
    // tested because the row of --no-spaces is taken by the image command and not by set; a set's
    // command would be refused with it.
    return settings.kind == Kind::Image && !settings.form.spaces;
}
bool spellWrap(const ConvertSettings& settings, std::string*)
{
    // Tied to images for the same reason as --no-spaces: a set may carry the setting, but its
    // command has no such option.
    return settings.kind == Kind::Image && settings.form.wrap;
}
bool spellSize(const ConvertSettings& settings, std::string* value)
{
    *value = std::to_string(settings.width) + 'x' + std::to_string(settings.height);
    // A set's size is spelt without regard to its value, since the set command requires --size.
    // The value is written even where the answer is false, and command_options then drops it. A
    // width of 16 and a height of 8 give "16x8".
    return settings.kind == Kind::Set;
}
bool spellBorders(const ConvertSettings& settings, std::string* value)
{
    *value = name_of(border_names, settings.borders);
    // Spelt for every set, even when the borders are the default ones, so that the copied command
    // shows how the picture is cut.
    return settings.kind == Kind::Set;
}
bool spellName(const ConvertSettings& settings, std::string* value)
{
    *value = settings.name;
    // Two names need no option: the empty one, and the one kind_name gives for the kind, which the
    // command uses by itself when --name is absent.
    return !settings.name.empty() && settings.name != kind_name(settings.kind);
}
bool spellThreshold(const ConvertSettings& settings, std::string* value)
{
    *value = std::to_string(settings.rules.threshold);
    // Compares the value and not whether someone chose it: a threshold set to default_threshold by
    // hand is left out, because the command gives the same result without it.
    return settings.rules.threshold != default_threshold;
}
bool spellTarget(const ConvertSettings& settings, std::string* value)
{
    // Any target but gint leaves the option out and the value untouched. command_options reaches
    // this function through find_option, which returns the first of the two rows named target, the
    // one for pictures.
    if (settings.target != Target::Gint)
        return false;
    *value = "gint";
    return true;
}
bool spellInvert(const ConvertSettings& settings, std::string*)
{
    // A flag, so the value stays empty; command_words then adds the option's name without a second
    // word.
    return settings.rules.invert;
}
bool spellDither(const ConvertSettings& settings, std::string* value)
{
    // The early return keeps name_of from being asked for the case that needs no option; the other
    // dither modes are spelt by their name in dither_names.
    if (settings.rules.dither == Dither::None)
        return false;
    *value = name_of(dither_names, settings.rules.dither);
    return true;
}
bool spellMask(const ConvertSettings& settings, std::string*)
{
    // Decides on the mask alone; its polarity is a separate option, spelt after this one by the
    // order list in command_options.
    return settings.rules.mask;
}
bool spellPolarity(const ConvertSettings& settings, std::string* value)
{
    *value = name_of(polarity_names, settings.rules.polarity);
    // A polarity may stay in the settings after the mask was turned off. It is then not spelt, as
    // conflict_of refuses --mask-polarity without --mask and the copied command would fail.
    return settings.rules.mask && settings.rules.polarity != MaskPolarity::And;
}

// The font command's targets and gint's flag names.
const NameRow<FontTarget> font_target_names[3] = {
    {"ml", FontTarget::ml},
    {"gint", FontTarget::gint},
    {"gfx", FontTarget::gfx},
};
// Here a name stands for a bit, not for an exclusive choice: the --flags row looks up each name of
// its list and joins the bits with OR.
const NameRow<unsigned> gint_flag_names[4] = {
    {"bold", gint_flag_bold},
    {"italic", gint_flag_italic},
    {"serif", gint_flag_serif},
    {"mono", gint_flag_mono},
};

// Stores a --target value among those of the command's rows: images and sets take ml and
// gint, a command of another kind may take another list.
template <std::size_t N>
std::string applyTarget(std::string_view option, std::string_view value,
                        const NameRow<Target> (&rows)[N], Request* request)
{
    // The same rows serve to look the name up and to list the accepted names in the refusal, so
    // that the message cannot differ from what is taken. The array's length N is deduced from the
    // argument, and no count has to be passed.
    if (!value_named(rows, value, &request->settings.target))
        return unexpected_name(option, value, rows);
    return std::string();
}

// Tells whether an option was written at all, which its value cannot tell when it equals the
// default: "--layout ml" leaves the setting as it was, but puts layout into given. It depends on
// given holding long names without dashes, as applyKey and the command line parser store them.
bool wasGiven(const Request& request, const char* longName)
{
    // The search is linear and compares each std::string with the C string by content, so the
    // pointer passed in may be any literal.
    return std::find(request.given.begin(), request.given.end(), longName) != request.given.end();
}

// What --target gint cannot take along, or gint's options without it.
std::string gintConflict(const Request& request)
{
    const ConvertSettings& settings = request.settings;
    // Without gint, its own options are refused by their presence and not by their values. So
    // "--gint-struct pointer" is refused as well, although pointer is the default. The first name
    // of the list that was given makes the message.
    if (settings.target != Target::Gint) {
        for (const char* option : {"profile", "gint-struct", "no-include", "screen"})
            if (wasGiven(request, option))
                return std::string("--") + option + " needs --target gint";
        return std::string();
    }
    // gint's text has its own layout, spacing and shades: these would be silently lost.
    const struct
    {
        // Each entry pairs an option's name with whether it is in effect. Flags are read from
        // their settings, while layout and mask-polarity are looked up in given, because their
        // default values would hide them: "--target gint --layout ml" is refused. The text is
        // chosen by the order of the entries when several apply.
        const char* option;
        bool given;
    } refused[] = {
        {"variant", settings.variant},        {"layout", wasGiven(request, "layout")},
        {"gray", settings.rules.gray},        {"mask-polarity", wasGiven(request, "mask-polarity")},
        {"no-spaces", !settings.form.spaces}, {"wrap", settings.form.wrap},
        {"dedup-frames", settings.dedupFrames}, {"aseprite", settings.sheet},
    };
    for (const auto& option : refused)
        if (option.given)
            return std::string("--target gint and --") + option.option + ": one or the other";
    return std::string();
}

// The message of an element size below 1, as the conversion gives it.
const char elementSizeMessage[] = "Element size must be at least 1.";

} // namespace

// Every option of every command, in the order of the help. Adding an option is adding a row
// here (and, for a new setting, a field of ConvertSettings or of Request).
const OptionRow option_rows[] = {
    {'h', "help", nullptr, "Print this help.", EveryCommand, 0, Scope::Meta, false, nullptr,
     nullptr},
    {'v', "version", nullptr, "Print the version.", EveryCommand, 0, Scope::Meta, false, nullptr,
     nullptr},
    {0, "tileset", "PICTURE", "The tileset picture the cells are matched against.",
     MapCommand | DecodeCommand | PreviewCommand, MapCommand, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The path is kept as written; whether the picture can be read is not tested at this
         // point. "-" passes here too, and request_problem refuses it later where --tiled needs a
         // file to name.
         request->tileset = std::string(value);
         return needed(value, "--tileset needs a PICTURE");
     },
     nullptr},
    {0, "size", "WxH",
     "Element width and height in pixels, e.g. 8x8 (for decode, the picture's, when the text "
     "has no size constants).",
     SetCommand | MapCommand | TilesCommand | DecodeCommand | FontCommand | PreviewCommand,
     SetCommand | MapCommand | TilesCommand, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Two steps give two messages: a text of the wrong form is told the form, while "0x8" or
         // "-8x8" reads well and is told that the size must be at least 1. Without the second step
         // a zero or negative element size would go on to the conversion.
         ConvertSettings& settings = request->settings;
         if (!readSize(value, &settings.width, &settings.height))
             return quoted("--size", value, "expected WxH, e.g. 8x8");
         if (settings.width < 1 || settings.height < 1)
             return quoted("--size", value, elementSizeMessage);
         return std::string();
     },
     spellSize},
    {0, "borders", "none|separation|full",
     "Lines of the tileset picture: none, separation (between elements) or full (also "
     "around them, the default).",
     SetCommand | MapCommand | TilesCommand | FontCommand | DecodeCommand | PreviewCommand, 0,
     Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The setting is the output argument itself, so no local copy is needed; the refusal
         // lists the names from the same table.
         if (!value_named(border_names, value, &request->settings.borders))
             return unexpected_name("--borders", value, border_names);
         return std::string();
     },
     spellBorders},
    {0, "variant", nullptr,
     "Write the variant record: the bits of all rows as one stream, rows not padded to whole "
     "bytes.",
     ImageCommand | SetCommand, 0, Scope::Picture, true,
     [](std::string_view, Request* request) {
         // Both --variant and --layout set layoutGiven, which records that the layout was chosen
         // by an option. The variant flag stays apart from settings.layout, and conflict_of
         // compares the two afterwards, since the options may come in any order.
         request->settings.layoutGiven = true;
         return flag(&request->settings.variant);
     },
     nullptr},
    {0, "no-spaces", nullptr, "No blank after the commas.", ImageCommand, 0, Scope::Picture, true,
     [](std::string_view, Request* request) {
         // Turns a setting off, so flag(), which can set true and nothing else, does not fit; the
         // empty string is returned directly.
         request->settings.form.spaces = false;
         return std::string();
     },
     spellNoSpaces},
    {0, "wrap", nullptr, "Wrap at 80 characters.", ImageCommand, 0, Scope::Picture, true,
     [](std::string_view, Request* request) { return flag(&request->settings.form.wrap); },
     spellWrap},
    {0, "name", "NAME",
     "Name of the array (default: the command's name; for several pictures or with "
     "--output-dir, the file's name, player-run.png giving player_run; level for tiles and "
     "tiled). For decode: the picture to read, of a text that holds several.",
     AnyCommand | LevelCommands | DecodeCommand | FontCommand, 0, Scope::Picture, true,
     [](std::string_view value, Request* request) {
         // array_name_problem gives the reason alone, and quoted puts the option and the value
         // before it. The check here is on the name's form; whether a name suits the number of
         // pictures is for request_problem to say.
         request->settings.name = std::string(value);
         const std::string problem = array_name_problem(value);
         return problem.empty() ? problem : quoted("--name", value, problem);
     },
     spellName},
    {0, "mask", nullptr,
     "Also write NAME_mask, in the same layout, right after the picture's array: 1 where the "
     "background shows through (alpha below 128), 0 where the picture is opaque, for AND "
     "drawing (MonochromeLib's ML_bmp_and_cl), with every padding bit 1 so that whole bytes "
     "ANDed keep the background beside the sprite. Transparent pixels are then 0 in the "
     "picture itself, even with --invert, so that OR drawing leaves the background alone; "
     "preview shows them clear.",
     PictureCommands | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.rules.mask); },
     spellMask},
    {0, "mask-polarity", "and|opaque",
     "and (the default): 1 where the background shows; opaque: 1 where the picture is "
     "opaque.",
     PictureCommands | DecodeCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Accepted here without regard to --mask. The pairing is tested in conflict_of, once all
         // options are known, and decode takes this option without having a --mask at all.
         if (!value_named(polarity_names, value, &request->settings.rules.polarity))
             return unexpected_name("--mask-polarity", value, polarity_names);
         return std::string();
     },
     spellPolarity},
    {0, "gray", nullptr,
     "Four shades as two planes, NAME_light and NAME_dark in place of NAME: black (red + "
     "green + blue up to 191) sets both, dark gray (to 383) only the dark one, light gray (to "
     "575) only the light one, white neither.",
     PictureCommands, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.rules.gray); },
     nullptr},
    {0, "threshold", "S",
     "A pixel is dark when red + green + blue is at most S, from 0 to 765 (default 383).",
     PictureCommands | PreviewCommand | FontCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The number is read straight into the setting, and read_qt_int writes 0 there when it
         // fails, so after a refusal the old threshold is gone. 765 is three times 255: at that
         // value even a white pixel's sum is at most S, and every pixel counts as dark.
         int& threshold = request->settings.rules.threshold;
         if (!read_qt_int(value, &threshold) || threshold < 0 || threshold > 765)
             return quoted("--threshold", value, "expected a number from 0 to 765");
         return std::string();
     },
     spellThreshold},
    {0, "invert", nullptr, "Swap dark and light: 1 for a light pixel.",
     PictureCommands | DecodeCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.rules.invert); },
     spellInvert},
    {0, "dither", "floyd-steinberg|atkinson|bayer4|bayer8",
     "Dither photos and gradients: error diffusion (Floyd-Steinberg, Atkinson) or ordered "
     "(Bayer 4 x 4, 8 x 8), on the same threshold. A set is dithered as one picture.",
     PictureCommands | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The threshold keeps its meaning with dithering, so the two options go together; it is
         // --gray that conflict_of refuses beside this one.
         if (!value_named(dither_names, value, &request->settings.rules.dither))
             return unexpected_name("--dither", value, dither_names);
         return std::string();
     },
     spellDither},
    {0, "layout", "ml|variant|ml16|xbm|pages",
     "The bytes: ml (the default: rows of bytes, leftmost pixel in bit 7), variant (as "
     "--variant), ml16 (rows of unsigned short words, leftmost pixel in bit 15, for "
     "MonochromeLib's ML_bmp_16_*, which draw 16 x 16 only), xbm (rows of bytes, leftmost "
     "pixel in bit 0) or pages (a byte a column of 8 rows, top row in bit 0, "
     "as OLED controllers store them).",
     PictureCommands | DecodeCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // layoutGiven is set after the name was recognised, so a refused value does not mark a
         // layout as chosen.
         if (!value_named(layout_names, value, &request->settings.layout))
             return unexpected_name("--layout", value, layout_names);
         request->settings.layoutGiven = true;
         return std::string();
     },
     nullptr},
    {0, "hex", nullptr, "Write the values in hexadecimal: 0x3c (0x3c00 for ml16 words).",
     PictureCommands, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.form.hex); }, nullptr},
    {0, "frames", nullptr,
     "Every frame of an animated GIF, as NAME[frames][bytes], with NAME_FRAMES among the "
     "constants (at most 1024 frames). The frames are composed as players show them "
     "(transparent where nothing is drawn, --mask keeps it) and their delays kept as "
     "NAME_durations[frames] in milliseconds. A picture named with a * (quoted: 'walk-*.png') "
     "is a numbered sequence, one file a frame in name order.",
     ImageCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.frames); }, nullptr},
    {0, "dedup-frames", nullptr,
     "With --frames: each distinct frame once in NAME, and NAME_frame[frames] the index of "
     "every frame's picture in it.",
     ImageCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.dedupFrames); },
     nullptr},
    {0, "aseprite", nullptr,
     "The pictures are Aseprite sprite sheets' JSON (exported with the sheet picture it "
     "names, frames as a hash or an array): their frames as --frames gives them, each on its "
     "canvas, with their durations, and each frame tag as NAME_TAG_FIRST and NAME_TAG_COUNT.",
     ImageCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) {
         // A sheet's frames are handled as --frames, so that flag is set with it. As a result
         // conflict_of accepts --aseprite with --dedup-frames and no --frames, and request_problem
         // refuses "-" among the pictures here as well.
         request->settings.frames = true;
         return flag(&request->settings.sheet);
     },
     nullptr},
    {0, "target", "ml|gint",
     "The C text: ml (the default: MonochromeLib's byte arrays) or gint (a bopti_image_t of "
     "gint, the fx-9860G SDK, with the colours and profile its converter fxconv gives: alpha "
     "below 128 transparent, then black, dark gray, light gray or white; a set's elements "
     "NAME_0 ... and NAME pointing at them, --frames likewise). --threshold, --invert, "
     "--dither and --mask give a mono image (mono_alpha with --mask) by the rules above.",
     PictureCommands | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Takes the names of picture_target_names; the font command has a row of its own under
         // the same long name, with another table and another field of the request.
         return applyTarget("--target", value, picture_target_names, request);
     },
     spellTarget},
    {0, "profile", "mono|mono_alpha|gray|gray_alpha",
     "With --target gint: this profile rather than the smallest that holds the picture; a "
     "picture with a shade the profile cannot hold is refused.",
     PictureCommands | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The name is read into a local, and the setting is assigned after success. The starting
         // value Mono is there to initialise the variable and reaches the request solely when the
         // user named it.
         GintProfile profile = GintProfile::Mono;
         if (!value_named(gint_profile_names, value, &profile))
             return unexpected_name("--profile", value, gint_profile_names);
         request->settings.gint.profile = profile;
         return std::string();
     },
     nullptr},
    {0, "gint-struct", "pointer|inline",
     "With --target gint: pointer (the default, gint 2.11 and later: the data in its own "
     "array NAME_data, which the structure points at) or inline (gint 2.10 and before: the "
     "data inside the structure, a GNU C extension).",
     PictureCommands, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         if (!value_named(gint_struct_names, value, &request->settings.gint.generation))
             return unexpected_name("--gint-struct", value, gint_struct_names);
         return std::string();
     },
     nullptr},
    {0, "no-include", nullptr,
     "With --target gint: no #include <gint/display.h> at the start of the text.", PictureCommands,
     0, Scope::Picture, false,
     [](std::string_view, Request* request) {
         // Another setting that its option turns off. request_problem looks for the option's name
         // in given, so it is refused without --target gint.
         request->settings.gint.include = false;
         return std::string();
     },
     nullptr},
    {0, "screen", "mono|gray",
     "With --target gint: the screen the image is drawn on, mono or the gray engine's four "
     "shades (default: gray for the gray profiles, which gint draws only there, else mono). "
     "The screen is white where the image is transparent; the terminal shows the gray "
     "screen one pixel a character, black, dark and light as U+2588, U+2593 and U+2591.",
     PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Two words compared exactly, so "Mono" is refused. The reference is assigned in the
         // matching branches alone, which leaves the setting as it was on a refusal.
         GintScreen& screen = request->settings.gint.screen;
         if (value == "mono")
             screen = GintScreen::Mono;
         else if (value == "gray")
             screen = GintScreen::Gray;
         else
             return quoted("--screen", value, "expected mono or gray");
         return std::string();
     },
     nullptr},
    {0, "at", "X,Y",
     "The top left pixel of the 128 x 64 screen shown of a larger picture (default 0,0).",
     PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The comma has to be tested before the parts are cut: npos + 1 is 0, and without the
         // test "5" would be read twice and give 5,5. "3,4" gives X 3 and Y 4, "1,2,3" fails on
         // its second part "2,3", and blanks around a number pass, as read_qt_int skips them. Both
         // coordinates start from 0.
         const std::size_t comma = value.find(',');
         if (comma == std::string_view::npos ||
             !read_qt_int(value.substr(0, comma), &request->atX) ||
             !read_qt_int(value.substr(comma + 1), &request->atY) || request->atX < 0 ||
             request->atY < 0)
             return quoted("--at", value, "expected X,Y, two numbers from 0");
         return std::string();
     },
     nullptr},
    {0, "light", nullptr,
     "In the terminal, show set pixels bright and clear ones dark, as on a lit screen. "
     "Without it set pixels are dark, as on the calculator: blocks for the set pixels, or "
     "for the clear ones when COLORFGBG tells of a dark background.",
     PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->light); }, nullptr},
    {0, "columns", "N",
     "With --tileset: the map's width in cells, when the text has no NAME_WIDTH constant.",
     DecodeCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // read_qt_int leaves 0 on a text that is no number, which the lower bound of 1 would
         // refuse too; zero columns could not lay out a map.
         if (!read_qt_int(value, &request->columns) || request->columns < 1)
             return quoted("--columns", value, "expected a number from 1");
         return std::string();
     },
     nullptr},
    {0, "scale", "N", "With -o, write the preview as a PNG at N times the size (1 to 64).",
     PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The lower bound of 1 leaves 0 free to mean that no scale was asked for, which is how
         // request_problem reads the field when it asks for -o.
         if (!read_qt_int(value, &request->scale) || request->scale < 1 || request->scale > 64)
             return quoted("--scale", value, "expected a number from 1 to 64");
         return std::string();
     },
     nullptr},
    {0, "font", "FONT",
     "Draw --text in this font instead of showing a picture: a font's C text (any target), "
     "a glyph sheet (with --size and the font command's options), a BDF font or a TrueType "
     "font (with --pixel-size), and no PICTURE. The lines are wrapped at the screen's 128 pixels.",
     PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // An empty font name is refused here, and this is what lets request_problem tell from the
         // string alone whether a font was given.
         request->font.font = std::string(value);
         return needed(value, "--font needs a FONT");
     },
     nullptr},
    {0, "text", "TEXT",
     "With --font: the text (UTF-8; a line feed starts a new line).", PreviewCommand, 0,
     Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // No refusal of an empty text: it is a value like another. Whether --text was given
         // therefore has to be looked up in given, not read off this string.
         request->font.text = std::string(value);
         return std::string();
     },
     nullptr},
    {0, "padding", "P",
     "Pixels inside each cell of a glyph sheet, on every side, that are not part of the glyph "
     "(default 0).",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The bound of 4096 is tested after the number fitted an int, so a huge value is refused
         // by read_qt_int and a merely large one by the comparison, both with the same message.
         int& padding = request->font.padding;
         if (!read_qt_int(value, &padding) || padding < 0 || padding > 4096)
             return quoted("--padding", value, "expected a number from 0 to 4096");
         return std::string();
     },
     nullptr},
    {0, "charset", "LIST",
     "The characters, in order: names (numeric, upper, alpha, alnum, print for U+0020 to "
     "U+007E, ascii, 256chars), code points (U+00E9, 0xE9, 'A') and ranges of two joined by -, "
     "separated by commas; a part after ~ is left out, e.g. print,U+00E0-U+00FF,~'@'. A sheet's "
     "cells hold them in this order (default print); a BDF or TrueType font's glyphs are "
     "picked by it (default: every glyph of a BDF font, print for TrueType). Not for a "
     "folder, whose files name their code points.",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The list is parsed here for the sake of an early refusal with parse_charset's own
         // reason. The codes are dropped at the end of the function, and the request keeps the
         // text.
         request->font.charset = std::string(value);
         std::vector<char32_t> codes;
         std::string error;
         if (!parse_charset(request->font.charset, &codes, &error))
             return quoted("--charset", value, error);
         return std::string();
     },
     nullptr},
    {0, "missing", "error|skip",
     "A character of the charset that a BDF or TrueType font has no glyph for: error (the "
     "default) or skip, left out with a warning.",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Both words are tested before the assignment, because the comparison below would
         // otherwise turn any misspelling into "error" without a word.
         if (value != "error" && value != "skip")
             return quoted("--missing", value, "expected error or skip");
         request->font.skipMissing = value == "skip";
         return std::string();
     },
     nullptr},
    {0, "proportional", nullptr,
     "Trim the columns without ink from both sides of each glyph of a sheet (BDF and TrueType "
     "fonts keep their advances).",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->font.proportional); }, nullptr},
    {0, "space-width", "N",
     "Width of a proportional glyph without ink (default: a third of the cell width rounded "
     "up; 1 column for --target gint, as gint's converter has it).",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // 0 is accepted: a glyph without ink may take no columns of its own.
         int& width = request->font.spaceWidth;
         if (!read_qt_int(value, &width) || width < 0 || width > 4096)
             return quoted("--space-width", value, "expected a number from 0 to 4096");
         return std::string();
     },
     nullptr},
    {0, "widths", "LIST",
     "The width of each glyph of a sheet, in the charset's order, separated by commas: the "
     "left columns of its cell, nothing trimmed (a proportional font; decode tells them).",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Cleared first, so that applying the option again replaces the list instead of making it
         // longer. A refusal in the middle leaves the widths read so far, which the returned
         // message keeps from being used.
         std::vector<int>& widths = request->font.widths;
         widths.clear();
         std::size_t start = 0;
         // The comparison is <= and not <, so that a last empty part is seen. For "5,6" start goes
         // 0, 2, 4 and the loop ends with two widths. For "5," start becomes 2, equal to the size,
         // and the empty part is refused; an empty list is refused in the same way.
         while (start <= value.size()) {
             std::size_t comma = value.find(',', start);
             if (comma == std::string_view::npos)
                 comma = value.size();
             // One width a glyph, 0 allowed. The number of widths is not compared with the charset
             // here, as --charset may come later or be left out.
             int width = 0;
             if (!read_qt_int(value.substr(start, comma - start), &width) || width < 0 ||
                 width > 4096)
                 return quoted("--widths", value,
                               "expected numbers from 0 to 4096, separated by commas");
             widths.push_back(width);
             start = comma + 1;
         }
         return std::string();
     },
     nullptr},
    {0, "spacing", "N", "Columns the drawing code leaves between glyphs (default 1).", FontCommand |
     PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Accepts 0, for glyphs that touch; the largest value, 255, is also the largest that one
         // unsigned byte holds.
         int& spacing = request->font.spacing;
         if (!read_qt_int(value, &spacing) || spacing < 0 || spacing > 255)
             return quoted("--spacing", value, "expected a number from 0 to 255");
         return std::string();
     },
     nullptr},
    {0, "baseline", "N",
     "Rows of a sheet's cell above the baseline (default: the whole cell); BDF and TrueType "
     "fonts have their ascent.",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Counted in rows from the top of the cell, so 0 puts the whole cell below the baseline.
         // It is not compared with the cell's height here, because --size is a separate option
         // that may not have been read yet.
         int& baseline = request->font.baseline;
         if (!read_qt_int(value, &baseline) || baseline < 0 || baseline > 4096)
             return quoted("--baseline", value, "expected a number from 0 to 4096");
         return std::string();
     },
     nullptr},
    {0, "line-height", "N",
     "Rows from the top of one line of text to the next (default: the "
     "glyph height).",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The upper bound is 255 like that of the spacing, not the 4096 of the sheet's measures.
         int& height = request->font.lineHeight;
         if (!read_qt_int(value, &height) || height < 0 || height > 255)
             return quoted("--line-height", value, "expected a number from 0 to 255");
         return std::string();
     },
     nullptr},
    {0, "pixel-size", "N", "The size a TrueType or OpenType font is drawn at, 1 to 255 pixels.",
     FontCommand | PreviewCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Starts at 1, unlike the other font measures: a font cannot be drawn at no size.
         int& size = request->font.pixelSize;
         if (!read_qt_int(value, &size) || size < 1 || size > 255)
             return quoted("--pixel-size", value, "expected a number from 1 to 255");
         return std::string();
     },
     nullptr},
    {0, "target", "ml|gint|gfx",
     "The font's C text: ml (the default: MonochromeLib sprites with NAME_ranges, NAME_width, "
     "NAME_offset and NAME_bits), gint (a font_t, for dtext) or gfx (an Adafruit GFX "
     "GFXfont).",
     FontCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // This row shares the long name of the pictures' --target and differs in the command that
         // takes it. The parser's first walk knows all commands' options and meets the earlier
         // row, so rows that share a name must agree on taking a value; otherwise that walk would
         // count the words wrongly and could mistake a value for the command.
         if (!value_named(font_target_names, value, &request->font.target))
             return unexpected_name("--target", value, font_target_names);
         return std::string();
     },
     nullptr},
    {0, "gint-struct", "pointer|inline",
     "gint's structure: pointer (the default, gint 2.11 on: line_distance, the line height + "
     "1, in the font_t) or inline (gint 2.10 and before).",
     FontCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Also a second row for a shared long name: it sets the font's own generation field,
         // while the pictures' row sets the one in settings.gint.
         if (!gint_struct_from_name(std::string(value), &request->font.generation))
             return quoted("--gint-struct", value, "expected pointer or inline");
         return std::string();
     },
     nullptr},
    {0, "title", "TEXT", "gint: the font's name, in its font_t.", FontCommand, 0, Scope::Picture,
     false,
     [](std::string_view value, Request* request) {
         // Kept as text without further tests; request_problem refuses the option when the font's
         // target is not gint.
         request->font.title = std::string(value);
         return needed(value, "--title needs a TEXT");
     },
     nullptr},
    {0, "flags", "LIST",
     "gint: the font's flags, some of bold, italic, serif and mono, "
     "separated by commas.",
     FontCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // Starts from no flags, so a repeated option replaces the earlier list. The bits are then
         // gathered with OR: "bold,mono" gives both bits, and "bold,bold" the same as "bold".
         unsigned& flags = request->font.flags;
         flags = 0;
         std::size_t start = 0;
         // The loop has the same shape as that of --widths: reaching start == size once more makes
         // an empty last part visible, so "bold," is looked up as "bold" and as an empty name.
         while (start <= value.size()) {
             std::size_t comma = value.find(',', start);
             if (comma == std::string_view::npos)
                 comma = value.size();
             // A fresh local for each name, joined to the flags after the name was found, so that
             // an unknown one adds nothing.
             unsigned bit = 0;
             if (!value_named(gint_flag_names, value.substr(start, comma - start), &bit))
                 return quoted("--flags", value,
                               "expected bold, italic, serif or mono, "
                               "separated by commas");
             flags |= bit;
             start = comma + 1;
         }
         return std::string();
     },
     nullptr},
    {'o', "output", "FILE",
     "Write to FILE (- for standard output). A regular file is replaced only once the whole "
     "text is written; a device or FIFO is written in place.",
     AnyCommand | ManifestCommand | LevelCommands | DecodeCommand | PreviewCommand | FontCommand, 0,
     Scope::Run, false,
     [](std::string_view value, Request* request) {
         // Accepts "-" and /dev/stdout as they stand. The options that need a real file beside the
         // output, such as --source, are weighed against this path in request_problem.
         request->output = std::string(value);
         return needed(value, "-o needs a FILE");
     },
     nullptr},
    {0, "output-dir", "DIR",
     "Write one header per picture, DIR/NAME.h, each with its own include guard, instead of "
     "one for all.",
     AnyCommand | ManifestCommand, 0, Scope::Run, false,
     [](std::string_view value, Request* request) {
         // Stored next to output and not instead of it; giving both is refused later, since
         // neither row can know of the other.
         request->outputDir = std::string(value);
         return needed(value, "--output-dir needs a DIR");
     },
     nullptr},
    {0, "constants", nullptr,
     "Write each array's sizes before it as #define constants: NAME_WIDTH and NAME_HEIGHT "
     "(an image's size, a set's element size, a map's size in cells), a set's NAME_COUNT, the "
     "NAME_FRAMES of --frames and the NAME_PAGES of --layout pages. "
     "Always so for a manifest.",
     AnyCommand | LevelCommands, 0, Scope::Run, false,
     [](std::string_view, Request* request) { return flag(&request->constants); }, nullptr},
    {0, "accept-unmatched", nullptr,
     "Accept map cells that match no tile: they hold 255 and are listed on standard error, "
     "and the exit status is 0.",
     MapCommand | ManifestCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->acceptUnmatched); }, nullptr},
    {0, "flips", nullptr,
     "Match cells also against the elements mirrored left-right, top-bottom or both (and, "
     "for square elements, transposed), and write NAME_flips after the map, one byte a cell: "
     "bit 0 mirrored left-right, bit 1 top-bottom, bit 2 transposed (first).",
     MapCommand | TilesCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->settings.indices.flips); },
     nullptr},
    {0, "index-bytes", "1|2",
     "Bytes of an index: 1 (unsigned char, the default; indices wrap beyond 256 elements, "
     "with a warning) or 2 (unsigned short, up to 65,535 elements).",
     MapCommand | LevelCommands, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The count goes through a local because the range has two single values, and the setting
         // should hold no other number. index_problem tests the field again for settings that did
         // not come through this row.
         int bytes = 0;
         if (!read_qt_int(value, &bytes) || (bytes != 1 && bytes != 2))
             return quoted("--index-bytes", value, "expected 1 or 2");
         request->settings.indices.indexBytes = bytes;
         return std::string();
     },
     nullptr},
    {0, "empty", "N",
     "Value of a cell that matches no element (default 255; 65535 with --index-bytes 2).",
     MapCommand | LevelCommands, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // 65535 passes here even for one-byte indices. Manifest keys are applied one at a time,
         // so --index-bytes may still follow; index_problem compares the two once both are in
         // place.
         int empty = 0;
         if (!read_qt_int(value, &empty) || empty < 0 || empty > 65535)
             return quoted("--empty", value, "expected a number from 0 to 65535");
         request->settings.indices.empty = empty;
         return std::string();
     },
     nullptr},
    {0, "tiled", "MAP.tmx",
     "Also write the level as a Tiled map, and its tileset beside it as TILESET.tsx naming "
     "the tileset picture (ids index + 1, 0 for no element, flips in Tiled's flip bits).",
     MapCommand | TilesCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The refusals that concern more than this path, such as standard output or several
         // pictures, are made in request_problem.
         request->tiled = std::string(value);
         return needed(value, "--tiled needs a MAP.tmx");
     },
     nullptr},
    {0, "tileset-out", "PICTURE",
     "Write the tileset picture made from the level's distinct cells there (PNG), under the "
     "border layout.",
     TilesCommand, TilesCommand, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // This option is required by the tiles command; requiredBy has the parser refuse its
         // absence, and this test refuses an empty value.
         request->tilesetOut = std::string(value);
         return needed(value, "--tileset-out needs a PICTURE");
     },
     nullptr},
    {0, "tile-property", "NAME",
     "Also write NAME_PROPERTY, one byte per element: the tile property's value (a number "
     "from 0 to 255, true or false; 0 where unset).",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // A single name, so a repeated option keeps the last one, unlike --map-property, which
         // gathers its names.
         request->tileProperty = std::string(value);
         return needed(value, "--tile-property needs a NAME");
     },
     nullptr},
    {0, "tile-class", nullptr,
     "Also write NAME_class, one byte per element: its tile's class in Tiled, numbered by "
     "enum NAME_class_id { NAME_CLASS_NONE, NAME_CLASS_SOLID, ... } in order of first "
     "appearance.",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->tileClasses); }, nullptr},
    {0, "tile-animations", nullptr,
     "Also write NAME_animations, one for each animated tile: its element, its number of "
     "frames and its first frame in NAME_animations_frames, where each frame is an element "
     "and its duration in milliseconds.",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->tileAnimations); }, nullptr},
    {0, "map-property", "NAME...",
     "Also write the map's property NAME as a #define of the map's name and NAME in "
     "capitals, e.g. LEVEL_GRAVITY 2.5 for gravity: ints and objects as numbers, floats with "
     "a point, bools 1 or 0, strings and files as C strings, colours as 0xAARRGGBB. May be "
     "given several times, one macro each.",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // One call for each time the option is given, as its value name ends in "...". Without
         // those dots the parser would apply just the last value, and the earlier names would be
         // lost.
         request->mapProperties.emplace_back(value);
         return needed(value, "--map-property needs a NAME");
     },
     nullptr},
    {0, "hidden-layers", nullptr,
     "Write the layers hidden in Tiled as the others, instead of skipping them with a warning.",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->hiddenLayers); }, nullptr},
    {0, "object-property", "NAME:TYPE...",
     "Give the structs of the object layers a field NAME of TYPE int, bool (unsigned char), "
     "float or string (const char *): the object's property, or 0, false, 0.0 or \"\" where "
     "unset. May be given several times, one field each.",
     TiledCommand, 0, Scope::Picture, false, readObjectProperty, nullptr},
    {0, "require-object-properties", nullptr,
     "Refuse an object without every --object-property, naming it, instead of giving it the "
     "default.",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->requireObjectProperties); },
     nullptr},
    {0, "object-bounds", nullptr,
     "Write polygons, polylines and ellipses as their bounding boxes instead of refusing them.",
     TiledCommand, 0, Scope::Picture, false,
     [](std::string_view, Request* request) { return flag(&request->objectBounds); }, nullptr},
    {0, "depfile", "FILE",
     "Write a Make and Ninja depfile that names every file read (pictures, tilesets, the "
     "manifest) as a dependency of the outputs.",
     AnyCommand | ManifestCommand | LevelCommands | FontCommand, 0, Scope::Run, false,
     [](std::string_view value, Request* request) {
         request->depfile = std::string(value);
         return needed(value, "--depfile needs a FILE");
     },
     nullptr},
    {'j', "jobs", "N",
     "Convert on N threads (default: one a core); the output is the same whatever N.",
     AnyCommand | ManifestCommand, 0, Scope::Run, false,
     [](std::string_view value, Request* request) {
         // The threads are written straight into the request; 0 is refused, as no thread would do
         // the work.
         if (!read_qt_int(value, &request->jobs) || request->jobs < 1)
             return quoted("--jobs", value, "expected a number from 1");
         return std::string();
     },
     nullptr},
    {0, "names", "LIST",
     "The elements' names, separated by commas (manifest: a list, or a file of one name a "
     "line), one for each element in order: enum NAME_id { NAME_GRASS, ... } after the set.",
     SetCommand, 0, Scope::Picture, false,
     [](std::string_view value, Request* request) {
         // The names and the constants made from them grow side by side. The constants serve the
         // search for duplicates and are dropped at the end; the request keeps the names as
         // written, without the blanks around them.
         std::vector<std::string>& names = request->names;
         names.clear();
         std::vector<std::string> constants;
         for (std::size_t start = 0; start <= value.size();) {
             std::size_t comma = value.find(',', start);
             if (comma == std::string_view::npos)
                 comma = value.size();
             std::string name(value.substr(start, comma - start));
             // Trims spaces, so "grass, rock" gives two good names. For a part of spaces alone
             // find_first_not_of returns npos and everything is erased; the next line then finds
             // npos again, npos + 1 is 0, and erasing from 0 in an empty string is allowed.
             // c_name_problem judges what is left.
             name.erase(0, name.find_first_not_of(' '));
             name.erase(name.find_last_not_of(' ') + 1);
             const std::string problem = c_name_problem(name);
             if (!problem.empty())
                 return quoted("--names", name, problem);
             // Duplicates are sought among the constants and not among the names, because it is
             // the constants that end up in the enum: two spellings that constant_prefix turns
             // into the same text would define one enumerator twice.
             const std::string constant = constant_prefix(name);
             if (std::find(constants.begin(), constants.end(), constant) != constants.end())
                 return quoted("--names", name, "named twice");
             constants.push_back(constant);
             names.push_back(std::move(name));
             start = comma + 1;
         }
         return std::string();
     },
     nullptr},
    {0, "name-prefix", "PREFIX",
     "Before the names made from file names (several pictures, --output-dir, a manifest's "
     "patterns): img_ names player.png img_player.",
     AnyCommand, 0, Scope::Picture, true,
     [](std::string_view value, Request* request) {
         // The prefix is stored before it is judged, and the name tested is built from the stored
         // copy.
         request->namePrefix = std::string(value);
         // A prefix that begins a C name: one letter after it makes a name.
         const std::string problem = c_name_problem(request->namePrefix + "a");
         // The empty prefix needs its own test, because the letter added for the check would make
         // a valid name of it. "img_" is tested as "img_a" and passes.
         return value.empty() || !problem.empty()
                    ? quoted("--name-prefix", value, "expected the beginning of a C name")
                    : std::string();
     },
     nullptr},
    {0, "compress", "rle|lzss|auto",
     "Pack each array for bitloom_unpack (bitloom/unpack.h): NAME_packed[] and #define "
     "NAME_SIZE, the unpacked size in bytes (words high byte first), in place of NAME. rle "
     "(runs) or lzss (runs and repeats) always pack; auto keeps the smaller, and writes NAME "
     "as it is where neither is smaller.",
     AnyCommand, 0, Scope::Picture, true,
     [](std::string_view value, Request* request) {
         // compressed is a flag beside the mode because the mode by itself does not say whether
         // the option was given; conflict_of reads the flag. Neither is touched when the word is
         // unknown.
         const std::optional<Compression> named = compressionNamed(value);
         if (!named)
             return quoted("--compress", value, "expected rle, lzss or auto");
         request->compressed = true;
         request->compression = *named;
         return std::string();
     },
     nullptr},
    {0, "source", "FILE.c",
     "With -o FILE.h: the arrays defined once in FILE.c, which includes the header, and "
     "declared extern in the header with the constants.",
     AnyCommand | ManifestCommand, 0, Scope::Run, true,
     [](std::string_view value, Request* request) {
         // Accepts any path; that a header with a name of its own must come with it is tested in
         // request_problem, when the output is known.
         request->source = std::string(value);
         return needed(value, "--source needs a FILE.c");
     },
     nullptr},
    {0, "report", nullptr, "List each array's size, and its packed size, on standard error.",
     AnyCommand | ManifestCommand, 0, Scope::Run, true,
     [](std::string_view, Request* request) { return flag(&request->report); }, nullptr},
    {0, "quiet", nullptr,
     "No warnings about what is written all the same (transparency without --mask, pixels "
     "outside every element, ...) and no notes.",
     AnyCommand | ManifestCommand, 0, Scope::Run, true,
     [](std::string_view, Request* request) { return flag(&request->quiet); }, nullptr},
    {0, "sync", nullptr,
     "Have every file written on disk before exiting (fsync), not only handed to the system.",
     EveryCommand, 0, Scope::Run, false,
     [](std::string_view, Request* request) { return flag(&request->sync); }, nullptr},
};

// Taken from the array itself, so a new row needs no count changed. OptionScan sizes its vectors
// by it and uses a row's position as the index, so positions have meaning within one run while the
// table can be reordered freely between builds, apart from rows that share a long name.
const std::size_t option_count = std::size(option_rows);

// The kind does not tell commands apart: map, tiles and tiled share Kind::Map, set and font
// Kind::Set. The argument's name is used in refusals, without its trailing "...". The image row
// stands first because commandOf falls back on it. The 9 in the declaration has to grow with the
// table, or a new row does not compile.
const CommandRow command_rows[9] = {
    {ImageCommand, Kind::Image, "PICTURE...", "The picture files, or - for standard input.",
     "Converts one picture into one byte array, one bit a pixel."},
    {SetCommand, Kind::Set, "PICTURE...", "The picture files, or - for standard input.",
     "Cuts a tileset picture into elements and converts it into one array row per element."},
    {MapCommand, Kind::Map, "PICTURE...", "The picture files, or - for standard input.",
     "Cuts a map picture into cells of the element size and converts it into one array of "
     "element indices, 255 for a cell that matches no element of the tileset."},
    {TilesCommand, Kind::Map, "LEVEL", "The level picture, or - for standard input.",
     "Cuts a level picture into cells, keeps each distinct cell once (up to flips with "
     "--flips) in order of first appearance, writes them as a tileset picture, and writes "
     "the set NAME_tiles and the map NAME of the level against it."},
    {TiledCommand, Kind::Map, "MAP",
     "The map saved by Tiled: TMX, or Tiled's JSON map format for a name ending in .json.",
     "Reads a map saved by Tiled (TMX or JSON) and writes its tilesets as the set NAME_tiles, "
     "the index array NAME of its tile layer or NAME_LAYER of each of several (Tiled id - "
     "firstgid, the tilesets' ids one after the other), with NAME_flips or NAME_LAYER_flips "
     "where a cell is flipped, and each object layer as NAME_LAYER, an array of structs."},
    {ManifestCommand, Kind::Image, "MANIFEST",
     "The manifest: a YAML file that lists the pictures, from its own folder.",
     "Converts every picture that a manifest lists, each with its kind and options, on all "
     "cores, into one header for all (-o) or one header per picture (--output-dir), with "
     "the sizes as constants."},
    {DecodeCommand, Kind::Image, "FILE", "The C text, or - for standard input.",
     "Reads a declaration (or a plain brace list, with --size) in any layout and writes the "
     "picture as PNG, the mask and gray planes composed back; the frames or elements of a "
     "two-dimensional array one under the other. gint's image text (either structure) comes "
     "back with its four shades and transparency, a set's elements one under the other. "
     "With --tileset, a map's element indices drawn as its level."},
    {PreviewCommand, Kind::Image, "PICTURE", "The picture file, or - for standard input.",
     "Shows the one-bit picture in the terminal, two pixel rows a line in half blocks, cut "
     "to the calculator's 128 x 64 (from --at X,Y) and halved or quartered to fit the "
     "terminal's width; with -o, writes it as a PNG. With --target gint, shows the gint "
     "image on the calculator's mono or gray screen; with --tileset, a map picture as the "
     "level its indices draw."},
    {FontCommand, Kind::Set, "FONT",
     "A glyph sheet (a picture, with --size), a folder of block pictures named by their "
     "first code point (41.png, U+03B1.png; each cut with --size), a BDF font or a TrueType "
     "or OpenType font (with --pixel-size).",
     "Converts a font into the tables that draw text: one glyph for each character of the "
     "charset, with its width, for MonochromeLib, gint or Adafruit GFX."},
};

// Goes by the bit and not by the row's position, so command_names and command_rows may be ordered
// differently.
const char* command_name(const CommandRow& command)
{
    return name_of(command_names, command.bit);
}

// Goes from name to bit and from bit to row. The pointer leads into the static table, so it stays
// valid and nobody has to free it. Null stands for an unknown command, which parse_arguments turns
// into a refusal with the list of commands.
const CommandRow* find_command_row(std::string_view name)
{
    // The starting value is a placeholder: the function returns before using it when the name is
    // not found.
    CommandBit bit = ImageCommand;
    if (!value_named(command_names, name, &bit))
        return nullptr;
    for (const CommandRow& command : command_rows)
        if (command.bit == bit)
            return &command;
    return nullptr;
}

// Returns the first row with the name, whatever command takes it. For target and gint-struct,
// which have two rows each, that is the pictures' row; a caller that means the font's row has to
// choose by command, as applyKey does. Names are written without dashes, and short names are not
// found. Callers that dereference the result directly must pass a name of the table.
const OptionRow* find_option(std::string_view longName)
{
    for (const OptionRow& option : option_rows)
        if (longName == option.longName)
            return &option;
    return nullptr;
}

// Prefers the short name, so the output option is spelt -o and the size option --size. The parser
// puts this in its message for a required option that is absent, as in "set needs --size WxH".
std::string option_spelling(const OptionRow& option)
{
    if (option.shortName != 0)
        return std::string("-") + option.shortName;
    return std::string("--") + option.longName;
}

// Reads the whole text as one decimal int: blanks around it, one optional sign, then digits and
// nothing else. " +12 " gives 12, while "12px", "1 2", "--5" and "- 5" fail. Since a failure
// writes 0, a caller that passes a field of the request loses its old value and must stop on
// false.
bool read_qt_int(std::string_view text, int* value)
{
    *value = 0; // as toInt leaves it on failure
    // The blanks Qt skips around a number: QChar::isSpace of each UTF-8 character.
    const auto blankAt = [&text](std::size_t at, bool backwards) -> std::size_t {
        // Each entry is a character's whole UTF-8 sequence, compared as a unit, so a blank is
        // removed entirely or not at all. Comparing single bytes could cut into a neighbouring
        // character that shares one of them.
        static const char* const blanks[] = {" ",
                                             "\t",
                                             "\n",
                                             "\v",
                                             "\f",
                                             "\r",
                                             "\xc2\x85",
                                             "\xc2\xa0",
                                             "\xe1\x9a\x80",
                                             "\xe2\x80\x80",
                                             "\xe2\x80\x81",
                                             "\xe2\x80\x82",
                                             "\xe2\x80\x83",
                                             "\xe2\x80\x84",
                                             "\xe2\x80\x85",
                                             "\xe2\x80\x86",
                                             "\xe2\x80\x87",
                                             "\xe2\x80\x88",
                                             "\xe2\x80\x89",
                                             "\xe2\x80\x8a",
                                             "\xe2\x80\xa8",
                                             "\xe2\x80\xa9",
                                             "\xe2\x80\xaf",
                                             "\xe2\x81\x9f",
                                             "\xe3\x80\x80"};
        for (const char* blank : blanks) {
            // Forwards, the blank has to start at the position; backwards, it has to end there,
            // and the length test comes first so that the subtraction cannot wrap below 0. The
            // return value is the number of bytes to skip.
            const std::string_view b(blank);
            if (backwards ? at >= b.size() && text.substr(at - b.size(), b.size()) == b
                          : text.substr(at, b.size()) == b)
                return b.size();
        }
        // Zero ends both trimming loops. It is also the answer at the end of the text, where
        // substr gives an empty view that equals no entry.
        return 0;
    };
    // The front is trimmed first. If the text is all blanks, first reaches the size, the loop from
    // the back does not start, and the empty number is refused further down.
    std::size_t first = 0;
    std::size_t end = text.size();
    while (std::size_t n = blankAt(first, false))
        first += n;
    // Stopping at first keeps end - first from wrapping when the view is cut out below.
    while (end > first) {
        const std::size_t n = blankAt(end, true);
        if (n == 0)
            break;
        end -= n;
    }
    std::string_view number = text.substr(first, end - first);
    bool negative = false;
    // The three-byte minus is compared as a whole before the one-byte signs, because number[0] is
    // a single byte and could not recognise it. One sign is removed at most, so a second one stays
    // in place and fails the digit test.
    if (number.substr(0, 3) == "\xe2\x88\x92") { // U+2212, the minus sign
        negative = true;
        number.remove_prefix(3);
    } else if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    // The empty test is needed beside all_of, which is true for an empty range: without it, "" and
    // "-" would be read as 0.
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Counts in 64 bits, so that one step past the int range can be held and noticed.
    std::int64_t magnitude = 0;
    for (const char c : number) {
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one above INT_MAX because INT_MIN has that magnitude: with a 32-bit int
        // "-2147483648" passes this test. Leaving at the first excess also keeps a long row of
        // digits from overflowing the 64-bit sum; leading zeros do no harm.
        if (magnitude > std::int64_t(INT_MAX) + 1)
            return false;
    }
    // With the sign applied, the one magnitude too many is settled: 2147483648 is refused as
    // positive, and its negative is accepted as INT_MIN.
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX)
        return false;
    *value = int(signedValue);
    return true;
}

// Finds the first pair of options that contradict each other, whatever order they were given in.
// Most tests read the settings' values, so an option given with its default value passes them;
// gintConflict, run last, also looks at the names in given.
std::string conflict_of(const Request& request)
{
    const ConvertSettings& settings = request.settings;
    // The ml layout passes beside --variant because it is the default, and its value cannot show
    // that somebody asked for it. --layout variant says the same thing twice and passes as well.
    if (settings.variant && settings.layout != Layout::Ml && settings.layout != Layout::Variant)
        return std::string("--variant and --layout ") + name_of(layout_names, settings.layout) +
               ": one or the other";
    // The gray planes have fixed limits, so another threshold would have no effect. A --threshold
    // equal to the default passes, since it changes nothing.
    if (settings.rules.gray && settings.rules.threshold != default_threshold)
        return "--gray has its own thresholds: no --threshold";
    if (settings.rules.gray && settings.rules.dither != Dither::None)
        return "--gray and --dither: one or the other";
    // The same reasoning by value: "--mask-polarity and" without a mask asks for the default and
    // is accepted, while "opaque" is refused.
    if (!settings.rules.mask && settings.rules.polarity != MaskPolarity::And)
        return "--mask-polarity needs --mask";
    // --aseprite has set frames in its row, so it satisfies this test without --frames.
    if (settings.dedupFrames && !settings.frames)
        return "--dedup-frames needs --frames";
    // One option fixes the array's name, the other builds names from file names, and a single
    // array could not follow both.
    if (!request.namePrefix.empty() && !settings.name.empty())
        return "--name and --name-prefix: one or the other";
    if (request.compressed && settings.target == Target::Gint)
        return "--compress and --target gint: one or the other";
    // Last, so that a contradiction that exists without gint is reported in its own words first.
    return gintConflict(request);
}

// Tests the index width and the empty value together, since each is valid or not in the light of
// the other. Taking ConvertSettings alone, it can serve settings that never were a command line.
std::string index_problem(const ConvertSettings& settings)
{
    const MapIndices& indices = settings.indices;
    if (indices.indexBytes != 1 && indices.indexBytes != 2)
        return "--index-bytes " + std::to_string(indices.indexBytes) + ": expected 1 or 2";
    // The largest value an index of that many bytes can hold. An empty value of 300 with one byte
    // is refused with "one-byte indices hold 0 to 255" and a hint at two bytes; with two bytes it
    // passes. Just the upper bound is tested here, as the --empty row refuses values below 0.
    const int largest = indices.indexBytes == 2 ? 65535 : 255;
    if (indices.empty > largest)
        return "--empty " + std::to_string(indices.empty) + ": " +
               (indices.indexBytes == 2 ? "two-byte" : "one-byte") + " indices hold 0 to " +
               std::to_string(largest) +
               (indices.indexBytes == 1 ? " (--index-bytes 2 holds up to 65535)" : "");
    return std::string();
}

// Judges a request whose options have all been applied one by one. The first problem found is
// returned, so the order of the tests decides which message appears when several hold:
// contradictions between settings, then a command's own rules, then inputs and outputs. It reads
// both the fields and the names in given; a request with an empty given passes the tests on names.
std::string request_problem(const CommandRow& command, const Request& request)
{
    // Held back from the other commands because they take some of these options with other rules:
    // decode, for example, accepts --mask-polarity without having a --mask.
    if (command.bit & (PictureCommands | PreviewCommand)) {
        const std::string conflict = conflict_of(request);
        if (!conflict.empty())
            return conflict;
    }
    const auto& pictures = request.pictures;
    // For this command request.picture is the font's path, the command's one argument. The target
    // tested is the font's own, request.font.target, and not the one in the settings.
    if (command.bit == FontCommand) {
        if (request.picture == "-")
            return "font reads a file or a folder, not standard input";
        // gint's own options say nothing to the other targets.
        for (const char* option : {"gint-struct", "title", "flags"})
            if (request.font.target != FontTarget::gint &&
                std::find(request.given.begin(), request.given.end(), option) !=
                    request.given.end())
                return std::string("--") + option + " needs --target gint";
    }
    if (command.bit == PreviewCommand) {
        // The font is known by its string, which its row refuses when empty, but the text by its
        // name in given, since an empty text is allowed.
        const bool font = !request.font.font.empty();
        const bool text =
            std::find(request.given.begin(), request.given.end(), "text") != request.given.end();
        // The parser lets a preview with --font through without any picture, so the opposite case,
        // both together, has to be caught here.
        if (font && !request.picture.empty())
            return "--font draws a text: no PICTURE";
        // True when exactly one of the two was given, and the message then names the other one.
        if (font != text)
            return font ? "--font needs --text TEXT" : "--text needs --font FONT";
        // The rules for turning a picture into bits do not apply to a text. --threshold is left
        // out of the list on purpose of the tables: the font command takes it too, so it also
        // serves a font's drawing.
        for (const char* option : {"invert", "dither", "mask", "target", "profile", "screen"})
            if (font && std::find(request.given.begin(), request.given.end(), option) !=
                            request.given.end())
                return std::string("--font draws a text in black: no --") + option;
        if (font && !request.tileset.empty())
            return "--font draws a text: no --tileset";
        // The font command's options that read the font say nothing to a picture; the
        // element size and borders are also a tileset's.
        for (const char* option :
             {"size", "borders", "padding", "charset", "missing", "proportional", "space-width",
              "widths", "spacing", "baseline", "line-height", "pixel-size"}) {
            // Marks the two options that have a second use. The names are C strings, so strcmp
            // compares their letters, where == would compare addresses.
            const bool cutting =
                std::strcmp(option, "size") == 0 || std::strcmp(option, "borders") == 0;
            // Without a font, "--padding 1" is refused in any case, while "--size 8x8" is refused
            // unless --tileset is there, whose elements it then measures. With a font nothing here
            // applies.
            if (!font && (!cutting || request.tileset.empty()) &&
                std::find(request.given.begin(), request.given.end(), option) !=
                    request.given.end())
                return std::string("--") + option +
                       (cutting ? " needs --font FONT or --tileset PICTURE" : " needs --font FONT");
        }
    }
    // The whole list is searched and not just the first picture, as several can be given and "-"
    // may stand anywhere among them.
    if (request.settings.frames &&
        std::find(pictures.begin(), pictures.end(), "-") != pictures.end())
        return "--frames reads a file, not standard input";
    // Any scale read from the command line is at least 1, so a value above 0 means that the option
    // was given. It sizes a PNG, and the terminal view has none.
    if (request.scale > 0 && request.output.empty())
        return "--scale needs -o FILE";
    // These two commands can draw a map's indices from a tileset, so the tileset's path decides
    // which options make sense.
    if (command.bit & (DecodeCommand | PreviewCommand)) {
        const auto given = [&request](const char* option) {
            return std::find(request.given.begin(), request.given.end(), option) !=
                   request.given.end();
        };
        // (The preview's --size and --borders are also a font sheet's: told above.)
        if (request.tileset.empty()) {
            // Confined to decode, since the preview's --borders was dealt with above. --size is
            // absent from the list: decode uses it without a tileset too, for a text that has no
            // size constants.
            for (const char* option : {"borders", "columns"})
                if (command.bit == DecodeCommand && given(option))
                    return std::string("--") + option + " needs --tileset";
        } else if (!given("size")) {
            // The option table requires --size of set, map and tiles alone. Here the need depends
            // on --tileset, which requiredBy cannot express.
            return "--tileset needs --size WxH, the elements' size";
        } else {
            // A map's cells are matched as the map command matches them, by the window's rule.
            for (const char* option : {"threshold", "invert", "dither", "mask", "mask-polarity"})
                if (given(option))
                    return std::string("--") + option + " is not for a map drawn with --tileset";
        }
        // Brightness concerns how the terminal's blocks are chosen; a preview written to a file
        // has no use for it.
        if (request.light && !request.output.empty())
            return "--light is for the terminal, not with -o";
        // gint's preview draws its own screen, of shades, whole.
        if (command.bit == PreviewCommand && request.settings.target == Target::Gint)
            for (const char* option : {"at", "light", "tileset"})
                if (given(option))
                    return std::string("--") + option + " is not for --target gint";
    }
    // Run for every command: one that takes neither index option brings the settings' default
    // values, which pass as long as those defaults agree with each other.
    const std::string indices = index_problem(request.settings);
    if (!indices.empty())
        return indices;
    // namesStandardOutput is true for an empty path as well, so the first test, that --tiled was
    // given at all, has to come before it.
    if (!request.tiled.empty() && (request.tileset == "-" || namesStandardOutput(request.tiled)))
        return "--tiled writes files: the Tiled map and the tileset picture it names must be "
               "files";
    // The command has to be tested as well: for the others the path is simply empty, which
    // namesStandardOutput counts as standard output, and they would all be refused.
    if (namesStandardOutput(request.tilesetOut) && (command.bit & TilesCommand))
        return "--tileset-out needs a file for the tileset picture";
    // One map path cannot hold several levels: each picture would write over the one before.
    if (pictures.size() > 1 && !request.tiled.empty())
        return "--tiled writes the map of one picture";
    // The same name for several arrays would define it more than once in the C text.
    if (pictures.size() > 1 && !request.settings.name.empty())
        return "--name names one picture; several are named after their files";
    // Both say where the text goes, one as a single file and one as a folder of headers, and no
    // rule ranks one above the other.
    if (!request.outputDir.empty() && !request.output.empty())
        return "-o and --output-dir: one or the other";
    // With one picture and no folder the array takes the command's name or that of --name, so no
    // name would be built from a file name and the prefix would be lost in silence.
    if (!request.namePrefix.empty() && pictures.size() < 2 && request.outputDir.empty())
        return "--name-prefix names pictures after their files: several, or with --output-dir";
    // The source file includes the header by name, so the header needs a path of its own: no
    // output at all, which means standard output, does not do, nor does a folder of headers.
    if (!request.source.empty() &&
        (!request.outputDir.empty() || namesStandardOutput(request.output)))
        return "--source needs -o FILE.h";
    if (!request.source.empty() && request.settings.target == Target::Gint)
        return "--source and --target gint: one or the other";
    // A depfile ties the files read to the files written, so there has to be an output that it can
    // name.
    if (!request.depfile.empty() && request.outputDir.empty() &&
        (request.output.empty() || request.output == "-"))
        return "--depfile needs -o FILE or --output-dir DIR";
    return std::string();
}

namespace {

// The command whose options a manifest's entry of the kind takes.
const CommandRow& commandOf(Kind kind)
{
    // A kind is shared by several commands, so the AnyCommand test picks out the one whose options
    // an entry takes: for Kind::Map the rows of tiles and tiled are passed over in favour of map.
    for (const CommandRow& command : command_rows)
        if (command.kind == kind && (command.bit & AnyCommand))
            return command;
    // Keeps the function total, so that it can return a reference; it is reached when no row fits
    // the kind.
    return command_rows[0];
}

// Three conditions make an option a key: the command takes it, it has something to apply, which
// help and version do not, and it concerns one picture. Options for the whole run, such as output,
// jobs or depfile, are thereby unknown keys in an entry.
bool isManifestKey(const OptionRow& option, unsigned command)
{
    return (option.takenBy & command) && option.apply && option.scope == Scope::Picture;
}

// Applies an entry's key as the command's option.
std::string applyKey(const CommandRow& command, std::string_view key, std::string_view value,
                     Request* request)
{
    // Gathers the keys passed on the way, for the refusal of an unknown one. It is complete
    // exactly when the loop ends without a match, which is when it is used.
    std::string keys;
    for (const OptionRow& option : option_rows) {
        // Comes before the comparison of names, and so picks the right one of two rows that share
        // a long name: with the font command the pictures' target row is skipped and the font's is
        // reached.
        if (!isManifestKey(option, command.bit))
            continue;
        keys.append(keys.empty() ? "" : ", ").append(option.longName);
        if (key != option.longName)
            continue;
        // Recorded as the command line parser does it, so that the tests that look names up in
        // given work for entries too. It is done before the value is applied.
        request->given.push_back(option.longName);
        std::string wrong;
        // An option with a value gets the entry's text. A flag has no text on the command line, so
        // here "true" applies it with an empty value, "false" applies nothing, and other words,
        // "yes" or "1" among them, are refused.
        if (option.value)
            wrong = option.apply(value, request);
        else if (value == "true")
            wrong = option.apply(std::string_view(), request);
        else if (value != "false")
            return quoted(key, value, "expected true or false");
        // The option's message spells it as on the command line.
        const std::string spelt = std::string("--").append(key);
        // Takes the two dashes off a message that starts with this option, so that --borders "x"
        // reads borders "x" in a manifest. A message that starts otherwise is left alone.
        if (wrong.compare(0, spelt.size(), spelt) == 0)
            wrong.erase(0, 2);
        return wrong;
    }
    // Names file and kind apart from the collected keys, because they are not options and have no
    // row in the table.
    std::string text("unknown key \"");
    text.append(key).append("\" for ").append(command.bit == ImageCommand ? "an" : "a");
    text.append(" ").append(command_name(command)).append(": expected file, kind, ");
    return text + keys;
}

} // namespace

// For callers that know an entry's kind and not its command; commandOf settles which command's
// options count.
std::string apply_key(Kind kind, std::string_view key, std::string_view value, Request* request)
{
    return applyKey(commandOf(kind), key, value, request);
}

// The font command shares Kind::Set with the set command, so the kind would lead to the wrong
// rows; it is looked up by name instead. The result is dereferenced directly, which rests on
// command_names and command_rows both keeping their font entry.
std::string apply_font_key(std::string_view key, std::string_view value, Request* request)
{
    return applyKey(*find_command_row("font"), key, value, request);
}

// Lets a caller name the command itself, which is needed for those that a kind cannot reach, such
// as tiles or tiled.
std::string apply_key(const CommandRow& command, std::string_view key, std::string_view value,
                      Request* request)
{
    return applyKey(command, key, value, request);
}

// Chooses the command as apply_key does, so that the keys demanded and the keys accepted come from
// the same rows.
std::string missing_key(Kind kind, const std::vector<std::string>& given)
{
    return missing_key(commandOf(kind), given);
}

std::string missing_key(const CommandRow& command, const std::vector<std::string>& given)
{
    // Returns the first required key that given lacks, in the table's order: a map entry with
    // neither is told of tileset first, and of size once that is there. An empty result means
    // nothing is missing. Requirements outside the manifest's keys are passed over, as an entry
    // could not meet them.
    for (const OptionRow& option : option_rows)
        if (isManifestKey(option, command.bit) && (option.requiredBy & command.bit) &&
            std::find(given.begin(), given.end(), option.longName) == given.end())
            return option.longName;
    return std::string();
}

bool png_road_takes(const Request& request)
{
    // An empty command is accepted beside "image", so a request that was not read from a command
    // line can pass on its kind. The name has to be tested as well because manifest, decode and
    // preview also carry Kind::Image.
    if (request.settings.kind != Kind::Image ||
        (!request.command.empty() && request.command != "image"))
        return false;
    // One picture option whose row has pngRoad false is enough to refuse: given wrap and output
    // the answer is true, given wrap and hex it is false. Options for the whole run do not count,
    // whatever their row says, and a name without a row is ignored. A new picture option thus
    // needs its pngRoad column set with care.
    for (const std::string& name : request.given) {
        const OptionRow* option = find_option(name);
        if (option && option->scope == Scope::Picture && !option->pngRoad)
            return false;
    }
    return true;
}

// The reverse of applying options: asks each row's spell function whether the settings need it and
// collects those that do, with their values. A set of 8 x 8 elements, inverted and otherwise at
// its defaults, gives size, borders and invert, the last with an empty value.
std::vector<SpeltOption> command_options(Kind kind, const ConvertSettings& settings)
{
    // The window's order, not the table's.
    static const char* const order[] = {"no-spaces", "wrap",          "size",   "borders",
                                        "name",      "threshold",     "invert", "dither",
                                        "mask",      "mask-polarity", "target"};
    // Works on a copy because the spell functions read the kind from the settings, and the
    // caller's kind has to win over the one stored there.
    ConvertSettings spelt = settings;
    spelt.kind = kind;
    std::vector<SpeltOption> options;
    for (const char* name : order) {
        // A new string for each option: some spell functions write a value and then answer false,
        // and a shared string would carry it over to the next flag.
        std::string value;
        // Dereferences both the row and its spell function without a test. A name added to the
        // list above must therefore exist in option_rows and have a spell function there, not
        // nullptr.
        if (find_option(name)->spell(spelt, &value))
            options.push_back({name, value});
    }
    return options;
}

// Makes a word that a POSIX shell reads back as the same text. Plain words stay bare so that the
// copied command is easy to read; the rest goes between single quotes, where the shell changes
// nothing.
std::string shell_word(std::string_view word)
{
    // The letters are compared by range, which does not depend on the locale. The test for '\0' is
    // needed because strchr also finds the terminator of its string and would call that character
    // plain. Blanks, quotes, $, * and ~ are not in the list and so cause quoting, as does any byte
    // beyond ASCII.
    const auto plain = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr("_@%+=:,./-", c) != nullptr);
    };
    // The empty word is kept out because all_of is true for it, and a bare empty word would vanish
    // from the command; it becomes two quotes.
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain))
        return std::string(word);
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    std::string quoted("'");
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + '\'';
}

// Gives the words of a command line that repeats a conversion, ready to be joined with blanks for
// a shell. The source and the values are already quoted, so handing the words to a program
// directly would pass the quotes along. A picture my pic.png with threshold 200 gives
// bitloom-convert image 'my pic.png' --threshold 200.
std::vector<std::string> command_words(Kind kind, std::string_view source,
                                       const ConvertSettings& settings)
{
    // Any kind but Set is written as the image command, so the function is meant for images and
    // sets; a map's settings would come out as an image's.
    std::vector<std::string> words{"bitloom-convert", kind == Kind::Set ? "set" : "image",
                                   shell_word(source)};
    for (const SpeltOption& option : command_options(kind, settings)) {
        words.push_back("--" + option.name);
        // An empty value marks a flag, which takes no second word. Adding an empty quoted word
        // instead would make the parser read it as a picture's name.
        if (!option.value.empty())
            words.push_back(shell_word(option.value));
    }
    return words;
}
