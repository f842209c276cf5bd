"""End-to-end cases: the built Bitloom on a real X display, used as a person would use it.

Run one case inside the session that run-e2e.sh sets up:

    cases.py --build BUILD_DIR --source SOURCE_DIR --work TMP_DIR CASE
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import traceback

import desktop
from bitloom import Bitloom
from desktop import Failure, find, find_all, wait_until

# The one small black-and-white picture of the Image page and of the format fixtures:
# an "F" in a frame, with a block and a corner wedge so that any flip shows. 12 pixels
# wide, so every row ends in four padding bits.
FIGURE = [
    "############",
    "#..........#",
    "#.#######..#",
    "#.#........#",
    "#.#........#",
    "#.#####....#",
    "#.#........#",
    "#.#........#",
    "#.#........#",
    "#.#.....##.#",
    "#.#.....##.#",
    "#..........#",
    "#..........#",
    "#.........##",
    "#........###",
    "############",
]

FIGURE_ML_SPACES = (
    "static const unsigned char image[32] = { 255, 240, 128, 16, 191, 144, 160, 16, 160, 16, "
    "190, 16, 160, 16, 160, 16, 160, 16, 160, 208, 160, 208, 128, 16, 128, 16, 128, 48, 128, "
    "112, 255, 240 };\n")
FIGURE_ML_WRAPPED = (
    "static const unsigned char image[32] = { 255,240,128,16,191,144,160,16,160,16,190,16,160,"
    "16,160,16,160,16,160,208,\n160,208,128,16,128,16,128,48,128,112,255,240 };\n")
FIGURE_VARIANT_SPACES = (
    "static const unsigned char image[24] = { 255, 248, 1, 191, 154, 1, 160, 27, 225, 160, 26, "
    "1, 160, 26, 13, 160, 216, 1, 128, 24, 3, 128, 127, 255 };\n")
FIGURE_VARIANT_WRAPPED = (
    "static const unsigned char image[24] = { 255,248,1,191,154,1,160,27,225,160,26,1,160,26,"
    "13,160,216,1,128,24,3,128,\n127,255 };\n")

# Four elements of 6 x 5 pixels; element 3 is all light.
ELEMENTS = [
    ["######", "#....#", "#....#", "#....#", "######"],
    ["......", "..##..", ".####.", "..##..", "......"],
    ["#.....", ".#....", "..#...", "...#..", "....#."],
    ["......", "......", "......", "......", "......"],
]
# Element 1 with one pixel turned light: equal to no element.
STRAY = ["......", "..##..", ".###..", "..##..", "......"]

SET_ML = ("static const unsigned char set[4][5] = {\n"
          "\t{ 252, 132, 132, 132, 252 },\n"
          "\t{ 0, 48, 120, 48, 0 },\n"
          "\t{ 128, 64, 32, 16, 8 },\n"
          "\t{ 0, 0, 0, 0, 0 },\n"
          "};\n")
SET_VARIANT = ("static const unsigned char set[4][4] = {\n"
               "\t{ 254, 24, 97, 252 },\n"
               "\t{ 0, 199, 140, 0 },\n"
               "\t{ 129, 2, 4, 8 },\n"
               "\t{ 0, 0, 0, 0 },\n"
               "};\n")

MAP_DATA = "static const unsigned char map[6] = { 2, 0, 3, 1, 255, 0 };\n"

# The background that the project's Bitloom.style gives every QWidget.
PROJECT_BACKGROUND = "#2b2c2d"

BORDER_BUTTONS = ["No borders", "Separation", "Full borders"]

# Every format the Help text names, as file extensions.
FORMATS = ["bmp", "gif", "jpg", "jpeg", "png", "pbm", "pgm", "ppm", "tiff", "xbm", "xpm"]


def tileset(borders):
    """The two-by-two grid of ELEMENTS drawn under a border layout (0, 1 or 2), lines dark."""
    grid = [[ELEMENTS[0], ELEMENTS[1]], [ELEMENTS[2], ELEMENTS[3]]]
    line = "#" * (2 * 6 + {0: 0, 1: 1, 2: 3}[borders])
    rows = [line] if borders == 2 else []
    for index, elements in enumerate(grid):
        if index > 0 and borders > 0:
            rows.append(line)
        for y in range(5):
            cells = [element[y] for element in elements]
            middle = "#".join(cells) if borders > 0 else "".join(cells)
            rows.append("#" + middle + "#" if borders == 2 else middle)
    if borders == 2:
        rows.append(line)
    return rows


def map_picture():
    """Cells 2, 0, 3 over 1, STRAY, 0, with dark pixels right of and below the whole cells."""
    rows = []
    for cells in ([ELEMENTS[2], ELEMENTS[0], ELEMENTS[3]], [ELEMENTS[1], STRAY, ELEMENTS[0]]):
        for y in range(5):
            rows.append("".join(cell[y] for cell in cells) + "##")
    rows.append("#" * 20)
    return rows


class Context:
    def __init__(self, arguments):
        self.build = os.path.abspath(arguments.build)
        self.source = os.path.abspath(arguments.source)
        self.work = os.path.abspath(arguments.work)
        self.bitloom_executable = os.path.join(self.build, "bin", "bitloom")
        self.dragsource = os.path.join(self.build, "bin", "dragsource")
        self.screenshots = os.path.join(self.build, "e2e-screenshots")
        self.clipboard = desktop.Clipboard()
        self.running = []

    def picture(self, name, rows, extension="png"):
        """Writes rows ('#' dark, '.' light) as a PBM file and converts it with ImageMagick."""
        pbm = os.path.join(self.work, name + "-drawn.pbm")
        with open(pbm, "w") as out:
            out.write("P1\n%d %d\n" % (len(rows[0]), len(rows)))
            for row in rows:
                out.write(" ".join("1" if c == "#" else "0" for c in row) + "\n")
        path = os.path.join(self.work, "%s.%s" % (name, extension))
        options = ["-quality", "100"] if extension in ("jpg", "jpeg") else []
        desktop.run("convert", pbm, *options, path)
        return path

    def start(self, cwd=None, executable=None, arguments=()):
        app = Bitloom(executable or self.bitloom_executable, cwd or self.source, self.dragsource,
                      arguments)
        self.running.append(app)
        return app

    def finish(self):
        self.clipboard.close()
        for app in self.running:
            app.stop()

    def copy(self, press):
        """Runs press (a click on a copy button) and returns the new clipboard bytes."""
        self.clipboard.mark()
        press()
        return self.clipboard.changed()

    def save_screen(self, name):
        os.makedirs(self.screenshots, exist_ok=True)
        path = os.path.join(self.screenshots, name + ".png")
        desktop.screenshot().save(path)
        return path

    def save_page(self, app, name):
        """Saves the window as it stands once the pointer is off it and nothing moves."""
        os.makedirs(self.screenshots, exist_ok=True)
        desktop.move(*desktop.OUT_OF_THE_WAY)
        x, y, width, height = desktop.extents(app.window)
        shots = [desktop.screenshot().crop(x, y, width, height)]

        def still():
            shots.append(desktop.screenshot().crop(x, y, width, height))
            return shots[-1].rgb == shots[-2].rgb

        wait_until("the window to stop changing", still, timeout=5, interval=0.1)
        path = os.path.join(self.screenshots, name + ".png")
        shots[-1].save(path)
        return path


def expect_equal(what, actual, expected):
    """Fails unless actual equals expected; clipboard bytes are held against the text's
    ASCII bytes, byte for byte."""
    if isinstance(actual, bytes):
        expected = expected.encode("ascii")
    if actual != expected:
        raise Failure("%s differs.\nexpected: %r\nactual:   %r" % (what, expected, actual))


def colour_of(node):
    """The most common colour of a widget on screen now, as "#rrggbb"."""
    x, y, width, height = desktop.extents(node)
    return desktop.hex_colour(desktop.screenshot().crop(x, y, width, height).dominant())


def expect_colour(what, node, expected):
    """Waits until a widget's most common colour on screen is the expected one."""
    seen = []

    def probe():
        seen.append(colour_of(node))
        return seen[-1] == expected

    try:
        wait_until("%s on %s" % (what, expected), probe, timeout=5)
    except Failure:
        raise Failure("%s shows %s, not %s" % (what, seen[-1], expected))


def painted_colour(node):
    """A widget's most common colour once it has been painted and stays the same.

    The display's root window is black, which is what a window not yet drawn shows."""
    seen = [None]

    def probe():
        seen.append(colour_of(node))
        return seen[-1] if seen[-1] == seen[-2] and seen[-1] != "#000000" else None

    return wait_until("the window to be painted", probe, timeout=5, interval=0.1)


# The cases.

def image_copies_follow_check_boxes(context):
    """A picture dropped as a file and as image data, copied with both check-box states."""
    app = context.start()
    app.drop("file", context.picture("figure", FIGURE))
    row = app.wait_rows(1)[0]
    area = app.drop_area()
    expect_equal("the Image page's status", area.name, "Drag and drop an image here.")

    expect_equal("ML code at the start state",
                 context.copy(lambda: app.press_row_button(row, 0)), FIGURE_ML_SPACES)
    expect_equal("Variant at the start state",
                 context.copy(lambda: app.press_row_button(row, 1)), FIGURE_VARIANT_SPACES)

    app.set_checked("check box", "Add spaces between values", False)
    app.set_checked("check box", "Wrap at 80 characters", True)
    expect_equal("ML code without spaces, wrapped",
                 context.copy(lambda: app.press_row_button(row, 0)), FIGURE_ML_WRAPPED)
    expect_equal("Variant without spaces, wrapped",
                 context.copy(lambda: app.press_row_button(row, 1)), FIGURE_VARIANT_WRAPPED)

    # The same picture as image data: a second entry, on top, with the same bytes.
    app.drop("image", context.picture("figure-data", FIGURE))
    rows = app.wait_rows(2)
    expect_equal("ML code of the dropped image data",
                 context.copy(lambda: app.press_row_button(rows[0], 0)), FIGURE_ML_WRAPPED)
    app.set_checked("check box", "Add spaces between values", True)
    app.set_checked("check box", "Wrap at 80 characters", False)
    expect_equal("ML code of the older entry after the boxes went back",
                 context.copy(lambda: app.press_row_button(rows[1], 0)), FIGURE_ML_SPACES)
    app.close()


def set_under_each_border_layout(context):
    """One tileset under each border layout, each copied as the same four elements."""
    app = context.start()
    app.mode("Set", "text", "Element width")
    app.fill("Element width", "6")
    app.fill("Element height", "5")
    for borders, button in enumerate(BORDER_BUTTONS):
        app.set_checked("radio button", button, True)
        app.drop("file", context.picture("tileset-%d" % borders, tileset(borders)))
        row = app.wait_rows(borders + 1)[0]
        expect_equal("the Set page's status under %s" % button, app.drop_area().name,
                     "Drag and drop an image here.")
        expect_equal("ML code of the tileset under %s" % button,
                     context.copy(lambda: app.press_row_button(row, 0)), SET_ML)
        expect_equal("Variant of the tileset under %s" % button,
                     context.copy(lambda: app.press_row_button(row, 1)), SET_VARIANT)
    app.close()


def map_matches_chosen_tileset(context):
    """A tileset chosen in the Set page's list, then a map with one unmatched cell.

    It also leaves one entry on each page, and saves a screenshot of each page."""
    app = context.start()
    app.drop("file", context.picture("figure", FIGURE))
    app.wait_rows(1)

    app.mode("Set", "text", "Element width")
    app.fill("Element width", "6")
    app.fill("Element height", "5")
    app.set_checked("radio button", "Full borders", True)
    tileset_path = context.picture("tileset", tileset(2))
    app.drop("file", tileset_path)
    tileset_row = app.wait_rows(1)[0]

    map_path = context.picture("map", map_picture())
    app.mode("Map", "label", "Selected tileset:")
    chosen = find(app.page(), "label", "None")
    # No tileset chosen yet: this drop is ignored, so the one below makes the only entry.
    app.drop("file", map_path)

    app.mode("Set", "text", "Element width")
    app.choose_row(tileset_row)
    app.mode("Map", "label", "Selected tileset:")
    expect_equal("the Map page's status after a drop without a tileset",
                 app.drop_area().name, "Drag and drop an image here.")
    expect_equal("the Map page's rows after a drop without a tileset", app.rows(), [])
    wait_until("the chosen tileset to replace \"None\"", lambda: chosen.name != "None")
    x, y, width, height = desktop.extents(chosen)
    pattern = desktop.Picture.load(tileset_path)
    wait_until("the tileset's picture under \"Selected tileset:\"",
               lambda: desktop.screenshot().crop(x, y, width, height).find(pattern), timeout=5)

    app.drop("file", map_path)
    area = app.wait_status("Some tiles are missing.")
    expect_colour("the Map page's drop area", area, "#4c2223")
    row = app.wait_rows(1)[0]
    expect_equal("Map data", context.copy(lambda: app.press_row_button(row, None)), MAP_DATA)

    context.save_page(app, "map-page")
    app.mode("Set", "text", "Element width")
    context.save_page(app, "set-page")
    app.mode("Image", "check box", "Add spaces between values")
    context.save_page(app, "image-page")
    app.close()


def text_file_drop_shows_error(context):
    """A text file dropped on the Image page is reported on the drop area, in red."""
    app = context.start()
    notes = os.path.join(context.work, "notes.txt")
    with open(notes, "w") as out:
        out.write("Not a picture.\n")
    app.drop("file", notes)
    area = app.wait_status("No image could be loaded.")
    expect_colour("the Image page's drop area", area, "#892223")
    expect_equal("rows after a failed drop", app.rows(), [])
    app.close()


def every_help_format_loads(context):
    """Every format the Help text names loads, and gives the PNG's bytes."""
    app = context.start()
    wrong = []
    for index, extension in enumerate(FORMATS):
        app.drop("file", context.picture("figure", FIGURE, extension))
        row = app.wait_rows(index + 1)[0]
        text = context.copy(lambda: app.press_row_button(row, 0))
        if text != FIGURE_ML_SPACES.encode("ascii"):
            wrong.append("%s gave %r" % (extension, text))
    if wrong:
        raise Failure("formats that did not give the PNG's bytes:\n" + "\n".join(wrong))
    app.close()


def style_sheet_sets_look(context):
    """A Bitloom.style in the working directory sets the look; without one, Qt's stays."""
    project_colour = PROJECT_BACKGROUND
    app = context.start()
    expect_colour("the side bar under the project's style sheet", app.side_bar(), project_colour)
    app.close()

    own_colour = "#3a5f2e"
    styled = os.path.join(context.work, "styled")
    os.makedirs(styled)
    with open(os.path.join(styled, "Bitloom.style"), "w") as out:
        out.write("QWidget { background-color: %s; }\n" % own_colour)
    app = context.start(cwd=styled)
    expect_colour("the side bar under a style sheet of its own", app.side_bar(), own_colour)
    app.close()

    # The build tree's program finds the source tree's sheet when the working directory
    # has none; a copy of it outside any tree, with no data directory beside it, finds none.
    plain = os.path.join(context.work, "plain")
    os.makedirs(plain)
    app = context.start(cwd=plain)
    expect_colour("the side bar of the build tree's program", app.side_bar(), project_colour)
    app.close()

    lone = os.path.join(context.work, "lone", "bin")
    os.makedirs(lone)
    shutil.copy(context.bitloom_executable, lone)
    app = context.start(cwd=plain, executable=os.path.join(lone, "bitloom"))
    colour = painted_colour(app.side_bar())
    if colour in (project_colour, own_colour):
        raise Failure("started without Bitloom.style, the side bar is still %s" % colour)
    app.close()


def desktop_entry(path):
    """The keys of a desktop file's [Desktop Entry] group."""
    keys = {}
    group = None
    with open(path) as entry:
        for line in entry:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


# The types of the formats Help names, as "Open with" offers the program for them.
ENTRY_MIME_TYPES = ("image/bmp;image/gif;image/jpeg;image/png;image/x-portable-bitmap;"
                    "image/x-portable-graymap;image/x-portable-pixmap;image/tiff;"
                    "image/x-xbitmap;image/x-xpixmap;")


def entry_program(entry):
    """The program of an entry's Exec, without its field codes."""
    return " ".join(word for word in entry["Exec"].split(" ") if not word.startswith("%"))


def mode_icons_shown(app, source):
    """Whether each mode button shows its icon file, drawn unscaled over its background."""
    shot = desktop.screenshot()
    for name, icon in (("Image", "image.png"), ("Set", "set.png"), ("Map", "map.png")):
        x, y, width, height = desktop.extents(find(app.window, "push button", name))
        button = shot.crop(x, y, width, height)
        background = desktop.hex_colour(button.dominant())
        pattern = desktop.Picture.from_ppm(desktop.run(
            "convert", os.path.join(source, icon), "-background", background, "-flatten",
            "-depth", "8", "ppm:-"))
        if button.find(pattern) is None:
            return False
    return True


def installed_entry_starts_bitloom(context):
    """Installed into a new prefix, the desktop entry starts Bitloom where it finds its files."""
    prefix = os.path.join(context.work, "prefix")
    desktop.run(os.environ.get("CMAKE_COMMAND", "cmake"), "--install", context.build,
                "--prefix", prefix, timeout=120)
    share = os.path.join(prefix, "share", "bitloom")
    expected = [os.path.join(prefix, "bin", "bitloom"),
                os.path.join(prefix, "bin", "bitloom-convert"),
                os.path.join(share, "Bitloom.style"),
                os.path.join(prefix, "share", "applications", "bitloom.desktop"),
                os.path.join(prefix, "share", "icons", "hicolor", "48x48", "apps", "bitloom.png")]
    expected += [os.path.join(share, "images", name) for name in (
        "image.png", "set.png", "map.png", "tiles0.png", "tiles1.png", "tiles2.png")]
    missing = [path for path in expected if not os.path.isfile(path)]
    # bitloom-convert's picture reader, in the programs' own folder (libexec, or another
    # name chosen for it).
    if not glob.glob(os.path.join(prefix, "**", "bitloom", "bitloom-convert-qt"), recursive=True):
        missing.append("libexec/bitloom/bitloom-convert-qt")
    if missing:
        raise Failure("not installed: %s" % ", ".join(missing))

    entry_path = os.path.join(prefix, "share", "applications", "bitloom.desktop")
    if shutil.which("desktop-file-validate"):
        report = desktop.run("desktop-file-validate", entry_path, check=False)
        expect_equal("desktop-file-validate's report", report.decode(), "")
    entry = desktop_entry(entry_path)
    expect_equal("the entry's Path", entry.get("Path"), share)
    expect_equal("the entry's Exec", entry.get("Exec"),
                 os.path.join(prefix, "bin", "bitloom") + " %F")
    expect_equal("the entry's Icon", entry.get("Icon"), "bitloom")
    expect_equal("the entry's MimeType", entry.get("MimeType"), ENTRY_MIME_TYPES)

    # Keep the pointer off the buttons, so that none is drawn lit.
    desktop.move(*desktop.OUT_OF_THE_WAY)
    app = context.start(cwd=entry["Path"], executable=entry_program(entry))
    icons = os.path.join(share, "images")
    wait_until("the mode buttons' icons", lambda: mode_icons_shown(app, icons), timeout=5)
    expect_colour("the side bar under the installed style sheet", app.side_bar(),
                  PROJECT_BACKGROUND)
    app.close()

    # The same program started elsewhere finds its icons beside itself, in the data directory.
    elsewhere = os.path.join(context.work, "elsewhere")
    os.makedirs(elsewhere)
    shutil.copy(os.path.join(share, "Bitloom.style"), elsewhere)
    app = context.start(cwd=elsewhere, executable=entry_program(entry))
    expect_colour("the side bar started elsewhere", app.side_bar(), PROJECT_BACKGROUND)
    wait_until("the mode buttons' icons started elsewhere",
               lambda: mode_icons_shown(app, icons), timeout=5)
    app.close()


def install_prefix(context):
    """Installs the build into a new prefix and returns the prefix and its desktop entry."""
    prefix = os.path.join(context.work, "prefix")
    desktop.run(os.environ.get("CMAKE_COMMAND", "cmake"), "--install", context.build,
                "--prefix", prefix, timeout=120)
    return prefix, desktop_entry(os.path.join(prefix, "share", "applications", "bitloom.desktop"))


def luminance(colour):
    def channel(value):
        value /= 255.0
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = colour
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue)


def contrast(first, second):
    """WCAG contrast ratio of two colours."""
    lighter, darker = sorted((luminance(first), luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def text_contrast(node):
    """Contrast of a centred one-line text with its background: the most contrasting colour
    of the widget's middle band, clear of its frame, against the band's most common one."""
    x, y, width, height = desktop.extents(node)
    picture = desktop.screenshot().crop(x + 8, y + height // 3, width - 16, height // 3)
    colours = picture.colours()
    background = colours[0][0]
    return max(contrast(colour, background) for colour, _ in colours[1:]) if colours[1:] else 1.0


def installed_starts_anywhere(context):
    """The installed bitloom typed in a shell in any directory looks as from its desktop entry."""
    prefix, entry = install_prefix(context)
    icons = os.path.join(prefix, "share", "bitloom", "images")

    desktop.move(*desktop.OUT_OF_THE_WAY)
    app = context.start(cwd=entry["Path"], executable=entry_program(entry))
    wait_until("the mode buttons' icons", lambda: mode_icons_shown(app, icons), timeout=5)
    expect_colour("the side bar started from the entry", app.side_bar(), PROJECT_BACKGROUND)
    from_entry = desktop.Picture.load(context.save_page(app, "started-from-entry"))
    app.close()

    # A directory that holds nothing of Bitloom's, as a user's home or project does.
    unrelated = os.path.join(context.work, "projects", "game")
    os.makedirs(unrelated)
    app = context.start(cwd=unrelated, executable=os.path.join(prefix, "bin", "bitloom"))
    wait_until("the mode buttons' icons", lambda: mode_icons_shown(app, icons), timeout=5)
    expect_colour("the side bar started elsewhere", app.side_bar(), PROJECT_BACKGROUND)
    shot_path = context.save_page(app, "started-anywhere")
    anywhere = desktop.Picture.load(shot_path)
    if (anywhere.width, anywhere.height, anywhere.rgb) != (
            from_entry.width, from_entry.height, from_entry.rgb):
        raise Failure("started elsewhere the window differs from the one the entry starts; "
                      "see %s" % shot_path)
    ratio = text_contrast(app.drop_area())
    if ratio < 4.5:
        raise Failure("the prompt's contrast is %.2f:1, below 4.5:1" % ratio)
    app.close()


def pictures_on_the_command_line(context):
    """bitloom a.png b.png, as a launcher runs the entry's Exec with %F: two rows, in order,
    whose copies are bitloom-convert's texts; a file that fails shows on the drop area."""
    first = context.picture("first", FIGURE)
    second = context.picture("second", ["#" * 16, "." * 16])
    convert = os.path.join(context.build, "bin", "bitloom-convert")
    app = context.start(arguments=[first, second])
    rows = app.wait_rows(2)
    for row, path in zip(rows, (second, first)):
        expected = desktop.run(convert, "image", path).decode("ascii")
        expect_equal("the copy of %s" % os.path.basename(path),
                     context.copy(lambda: app.press_row_button(row, 0)), expected)
    expect_equal("the Image page's status", app.drop_area().name, "Drag and drop an image here.")
    app.close()

    missing = os.path.join(context.work, "missing.png")
    app = context.start(arguments=[first, missing])
    app.wait_rows(1)
    app.wait_status("No image could be loaded.")
    app.close()


def keys_names_and_flips(context):
    """Ctrl+1/2/3 from a focused field; a Map page's name and flips give bitloom-convert's
    text for a mirrored level; a name that is no C name is refused on the drop area."""
    app = context.start()
    app.fill("Name", "hero")
    desktop.press_keys("ctrl+2")
    width = find(app.window, "text", "Element width", timeout=5)
    app.fill("Element width", "3")
    app.fill("Element height", "3")
    desktop.press_keys("ctrl+3")
    find(app.window, "label", "Selected tileset:", timeout=5)
    expect_equal("the width field after Ctrl+3", width.queryText().getText(0, -1), "3")
    desktop.press_keys("ctrl+1")
    find(app.window, "check box", "Add spaces between values", timeout=5)
    expect_equal("the Image page's name after the page keys",
                 find(app.window, "text", "Name").queryText().getText(0, -1), "hero")

    # One 3 x 3 tile that no flip leaves as it is, and a dot; the level holds the tile as it
    # is, mirrored left-right, mirrored top-bottom and transposed, then the dot.
    tiles = context.picture("tiles", ["##....", "#.#.#.", "#....."])
    level = context.picture("level", ["##..###..###...", "#.##.##.##...#.", "#....###..#...."])
    desktop.press_keys("ctrl+2")
    app.fill("Element height", "3")
    app.set_checked("radio button", "No borders", True)
    app.drop("file", tiles)
    app.choose_row(app.wait_rows(1)[0])
    desktop.press_keys("ctrl+3")
    app.set_checked("check box", "Match flipped tiles", True)
    app.fill("Name", "for")
    app.drop("file", level)
    app.wait_status('The name "for" cannot be used: not a C identifier, or a C keyword.')
    expect_equal("the Map page's rows after a refused name", app.rows(), [])
    app.fill("Name", "level")
    app.drop("file", level)
    row = app.wait_rows(1)[0]
    expected = desktop.run(os.path.join(context.build, "bin", "bitloom-convert"), "map", level,
                           "--tileset", tiles, "--size", "3x3", "--borders", "none", "--flips",
                           "--name", "level").decode("ascii")
    expect_equal("the Map page's status with every cell matched", app.drop_area().name,
                 "Drag and drop an image here.")
    expect_equal("the mirrored level's copy", context.copy(lambda: app.press_row_button(row, None)),
                 expected)
    app.close()


def serve_clipboard(context, target, path):
    """Has another program (xclip) own the CLIPBOARD with the file's bytes as target."""
    holder = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-t", target,
                               "-i", path], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context.clipboard.holders.append(holder)

    def served():
        done = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        return target.encode() in done.stdout.split()
    wait_until("the clipboard to offer %s" % target, served)


def tool_tip(app, text, timeout=5.0):
    """Waits for a tooltip of the program reading text."""
    return find(app.app, "tool tip", text, timeout=timeout)


def paste_from_another_program(context):
    """A picture and a file copied by another program are pasted with Ctrl+V."""
    app = context.start()
    figure = context.picture("figure", FIGURE)
    serve_clipboard(context, "image/png", figure)
    # A click on the drop area makes the window the one that takes the keys.
    desktop.click(*desktop.centre(app.drop_area()))
    wait_until("the window to take the keys", lambda: window_has_keys(app, "Bitloom"))
    desktop.press_keys("ctrl+v")
    row = app.wait_rows(1)[0]
    expect_equal("the Image page's status after the paste", app.drop_area().name,
                 "Drag and drop an image here.")
    expect_equal("ML code of the pasted picture",
                 context.copy(lambda: app.press_row_button(row, 0)), FIGURE_ML_SPACES)
    tool_tip(app, "image[32] copied")
    context.save_page(app, "copy-confirmed")

    x, y, width, height = desktop.extents(row)
    desktop.move(x + width // 3, y + height // 2)
    tool_tip(app, "pasted picture")

    # A copied file: its URL list, as a file manager offers it.
    uris = os.path.join(context.work, "copied.uris")
    with open(uris, "w") as out:
        out.write("file://%s\r\n" % figure)
    serve_clipboard(context, "text/uri-list", uris)
    desktop.click(*desktop.centre(app.drop_area()))
    wait_until("the window to take the keys", lambda: window_has_keys(app, "Bitloom"))
    desktop.press_keys("ctrl+v")
    rows = app.wait_rows(2)
    expect_equal("ML code of the pasted file",
                 context.copy(lambda: app.press_row_button(rows[0], 0)), FIGURE_ML_SPACES)
    x, y, width, height = desktop.extents(rows[0])
    desktop.move(x + width // 3, y + height // 2)
    tool_tip(app, figure + "\nC name of the file: figure")
    app.close()


def open_dialog_by_keys(context):
    """Ctrl+O, a path typed, Enter: the file is converted; the dialog keeps its folder."""
    app = context.start()
    first = context.picture("opened", FIGURE)
    second = context.picture("opened-again", FIGURE)
    # Read once: after a dialog has gone, walking the tree can stall on its stale nodes.
    area = desktop.centre(app.drop_area())

    def open_by_keys(typed, rows, before_typing=lambda: None):
        # Without a window manager a closed dialog hands the keys back to no window.
        desktop.click(*area)
        desktop.press_keys("ctrl+o")
        wait_until("the Open dialog with the keys", lambda: window_has_keys(app, "Open a picture"))
        before_typing()
        desktop.log("typing %s" % typed)
        desktop.type_text(typed)

        # A first Enter may only take the completion the field offers. A dialog still
        # setting itself up when the keys came can drop them (its name field was seen empty
        # under load): after two Enters that opened nothing, the path is typed again.
        tries = [0]

        def opened():
            if len(app.rows()) == rows:
                return True
            if window_shown(app, "Open a picture"):
                tries[0] += 1
                if tries[0] % 3 == 0:
                    desktop.log("typing %s again" % typed)
                    desktop.press_keys("ctrl+a")
                    desktop.type_text(typed)
                desktop.press_keys("Return")
            return False
        wait_until("the chosen file to make a row", opened, interval=1.0)

    open_by_keys(first, 1)
    expect_equal("ML code of the opened file",
                 context.copy(lambda: app.press_row_button(app.wait_rows(1)[0], 0)),
                 FIGURE_ML_SPACES)

    def look_at_dialog():
        # Found through the accessibility tree by its name, as a screen reader finds it,
        # listing the folder of the first choice.
        dialog = find(app.app, "dialog", "Open a picture")
        wait_until("the dialog to list the folder",
                   lambda: find_all(dialog, "table cell", os.path.basename(second)), timeout=5)
        os.makedirs(context.screenshots, exist_ok=True)
        desktop.screenshot().crop(*desktop.extents(dialog)).save(
            os.path.join(context.screenshots, "open-dialog.png"))

    # The next dialog starts in that folder: the bare name is enough.
    open_by_keys(os.path.basename(second), 2, look_at_dialog)
    expect_equal("ML code of the file opened by its bare name",
                 context.copy(lambda: app.press_row_button(app.wait_rows(2)[0], 0)),
                 FIGURE_ML_SPACES)
    app.close()


def shown_windows(app, title):
    """The ids of the program's windows of this title on screen now, as the X server tells."""
    found = desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                        str(app.process.pid), "--name", "^%s$" % title, check=False)
    return found.split()


def window_shown(app, title):
    return bool(shown_windows(app, title))


def window_has_keys(app, title):
    """Whether a window of this title is shown and has the keyboard focus."""
    focus = desktop.run("xdotool", "getwindowfocus", check=False).strip()
    return focus in shown_windows(app, title)


def window_geometry(window_id):
    """x, y, width and height of an X window, as the X server tells."""
    found = {}
    for line in desktop.run("xdotool", "getwindowgeometry", "--shell", window_id).split():
        key, _, value = line.decode().partition("=")
        found[key] = int(value)
    return found["X"], found["Y"], found["WIDTH"], found["HEIGHT"]


def previews_by_keys(context):
    """Rows of each page previewed from the keyboard: Enter opens what the calculator will
    show, Alt+C copies the row's text, Escape closes it; screenshots of the three previews."""
    app = context.start()
    os.makedirs(context.screenshots, exist_ok=True)

    def open_preview(row, kind):
        title = "Preview of the %s" % kind
        # A click makes the row current; the keys do the rest.
        app.choose_row(row)
        wait_until("the window to take the keys", lambda: window_has_keys(app, "Bitloom"))
        desktop.press_keys("Return")
        wait_until("the %s preview with the keys" % kind, lambda: window_has_keys(app, title))
        return title

    def shoot(title, name):
        window = shown_windows(app, title)[0]
        desktop.move(*desktop.OUT_OF_THE_WAY)
        x, y, width, height = window_geometry(window)
        shots = [desktop.screenshot().crop(x, y, width, height)]

        def still():
            shots.append(desktop.screenshot().crop(x, y, width, height))
            return shots[-1].rgb == shots[-2].rgb
        wait_until("the preview to stop changing", still, timeout=5, interval=0.2)
        shots[-1].save(os.path.join(context.screenshots, name + ".png"))

    def close_by_escape(title):
        desktop.press_keys("Escape")
        wait_until("the preview to close at Escape", lambda: not window_shown(app, title),
                   timeout=3)

    app.drop("file", context.picture("figure", FIGURE))
    title = open_preview(app.wait_rows(1)[0], "image")
    shoot(title, "preview-image")
    expect_equal("the preview's copy by Alt+C",
                 context.copy(lambda: desktop.press_keys("alt+c")), FIGURE_ML_SPACES)
    tool_tip(app, "image[32] copied")
    close_by_escape(title)

    app.mode("Set", "text", "Element width")
    app.fill("Element width", "6")
    app.fill("Element height", "5")
    app.set_checked("radio button", "Full borders", True)
    app.drop("file", context.picture("tileset", tileset(2)))
    tileset_row = app.wait_rows(1)[0]
    title = open_preview(tileset_row, "set")
    # Alt+E reaches the element index; Up steps to element 1.
    desktop.press_keys("alt+e", "Up")
    shoot(title, "preview-set")
    expect_equal("the set preview's copy by Alt+C",
                 context.copy(lambda: desktop.press_keys("alt+c")), SET_ML)
    close_by_escape(title)

    app.choose_row(tileset_row)
    app.mode("Map", "label", "Selected tileset:")
    app.drop("file", context.picture("map", map_picture()))
    app.wait_status("Some tiles are missing.")
    title = open_preview(app.wait_rows(1)[0], "map")
    find(app.app, "list item", "row 1, column 1", timeout=10)
    shoot(title, "preview-map")
    expect_equal("the map preview's copy by Alt+C",
                 context.copy(lambda: desktop.press_keys("alt+c")), MAP_DATA)
    close_by_escape(title)
    app.close()


def preview_gint_and_font(context):
    """A preview's Format and a set previewed as a font, chosen by keys: Alt+C copies what
    bitloom-convert writes for the same choices; a screenshot of the font's sample."""
    convert = os.path.join(context.build, "bin", "bitloom-convert")
    app = context.start()
    os.makedirs(context.screenshots, exist_ok=True)

    def open_preview(kind):
        title = "Preview of the %s" % kind
        app.choose_row(app.wait_rows(1)[0])
        wait_until("the window to take the keys", lambda: window_has_keys(app, "Bitloom"))
        desktop.press_keys("Return")
        wait_until("the %s preview with the keys" % kind, lambda: window_has_keys(app, title))
        return title

    def close_by_escape(title):
        desktop.press_keys("Escape")
        wait_until("the preview to close at Escape", lambda: not window_shown(app, title),
                   timeout=3)

    figure = context.picture("figure", FIGURE)
    app.drop("file", figure)
    title = open_preview("image")
    desktop.press_keys("alt+o", "Down")
    expect_equal("the image preview's gint copy",
                 context.copy(lambda: desktop.press_keys("alt+c")),
                 desktop.run(convert, "image", figure, "--target", "gint").decode("ascii"))
    close_by_escape(title)

    app.mode("Set", "text", "Element width")
    app.fill("Element width", "6")
    app.fill("Element height", "5")
    app.set_checked("radio button", "Full borders", True)
    sheet = context.picture("glyphs", tileset(2))
    app.drop("file", sheet)
    title = open_preview("set")
    font = [convert, "font", sheet, "--size", "6x5", "--borders", "full", "--charset",
            "U+0041-U+0044"]
    desktop.press_keys("alt+a", "alt+h", "ctrl+a", "BackSpace")
    desktop.type_text("U+0041-U+0044")
    desktop.press_keys("alt+x")
    desktop.type_text("DAB")
    expect_equal("the font preview's copy",
                 context.copy(lambda: desktop.press_keys("alt+c")),
                 desktop.run(*font).decode("ascii"))
    # GFX, past gint, is a choice of a font.
    desktop.press_keys("alt+o", "Down", "Down")
    expect_equal("the font preview's GFX copy",
                 context.copy(lambda: desktop.press_keys("alt+c")),
                 desktop.run(*font, "--target", "gfx").decode("ascii"))
    window = shown_windows(app, title)[0]
    desktop.move(*desktop.OUT_OF_THE_WAY)
    x, y, width, height = window_geometry(window)
    desktop.screenshot().crop(x, y, width, height).save(
        os.path.join(context.screenshots, "preview-font.png"))
    close_by_escape(title)
    app.close()


def escape_closes_open_dialog_at_once(context):
    """Escape closes the Open dialog and the window answers the next keys within a second."""
    app = context.start()
    area = desktop.centre(app.drop_area())
    for attempt in range(2):
        # Without a window manager a closed dialog hands the keys back to no window.
        desktop.click(*area)
        wait_until("the window to take the keys", lambda: window_has_keys(app, "Bitloom"))
        desktop.press_keys("ctrl+o")
        wait_until("the Open dialog with the keys", lambda: window_has_keys(app, "Open a picture"))
        desktop.press_keys("Escape")
        wait_until("the Open dialog to close at Escape",
                   lambda: not window_shown(app, "Open a picture"), timeout=1)
        desktop.click(*area)
        wait_until("the window to take the keys again", lambda: window_has_keys(app, "Bitloom"),
                   timeout=1)
        desktop.press_keys("F1")
        # Help is a window of the program other than the main one, and it takes the keys.
        main = set(shown_windows(app, "Bitloom"))

        def help_has_keys():
            focus = desktop.run("xdotool", "getwindowfocus", check=False).strip()
            return focus not in main and focus in shown_windows(app, ".*")
        wait_until("Help at F1 after the dialog", help_has_keys, timeout=1)
        desktop.press_keys("Escape")
        wait_until("Help to close at Escape", lambda: not help_has_keys(), timeout=1)
    app.close()


CASES = {case.__name__: case for case in (
    image_copies_follow_check_boxes,
    set_under_each_border_layout,
    map_matches_chosen_tileset,
    text_file_drop_shows_error,
    every_help_format_loads,
    style_sheet_sets_look,
    installed_entry_starts_bitloom,
    installed_starts_anywhere,
    paste_from_another_program,
    open_dialog_by_keys,
    previews_by_keys,
    escape_closes_open_dialog_at_once,
    pictures_on_the_command_line,
    keys_names_and_flips,
    preview_gint_and_font,
)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    arguments = parser.parse_args()

    context = Context(arguments)
    failure_shot = os.path.join(context.screenshots, "failure-%s.png" % arguments.case)
    if os.path.exists(failure_shot):
        os.remove(failure_shot)
    try:
        CASES[arguments.case](context)
    except Exception:
        traceback.print_exc()
        for app in context.running:
            print("output of %s:\n%s" % (app.process.command[0], app.process.output() or "(none)"),
                  file=sys.stderr)
        try:
            print("screenshot of the failure: %s"
                  % context.save_screen("failure-" + arguments.case), file=sys.stderr)
        except Exception:
            pass
        return 1
    finally:
        context.finish()
    print("%s: passed" % arguments.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
