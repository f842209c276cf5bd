"""End-to-end cases: the built Bitloom on a real X display, used as a person would use it.

Run one case inside the session that run-e2e.sh sets up:

    cases.py --build BUILD_DIR --source SOURCE_DIR --work TMP_DIR CASE
"""

import argparse
import os
import sys
import traceback

import desktop
from bitloom import Bitloom
from desktop import Failure, find, wait_until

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
        pbm = os.path.join(self.work, name + ".pbm")
        with open(pbm, "w") as out:
            out.write("P1\n%d %d\n" % (len(rows[0]), len(rows)))
            for row in rows:
                out.write(" ".join("1" if c == "#" else "0" for c in row) + "\n")
        path = os.path.join(self.work, "%s.%s" % (name, extension))
        options = ["-quality", "100"] if extension in ("jpg", "jpeg") else []
        desktop.run("convert", pbm, *options, path)
        return path

    def start(self, cwd=None, executable=None):
        app = Bitloom(executable or self.bitloom_executable, cwd or self.source, self.dragsource)
        self.running.append(app)
        return app

    def finish(self):
        self.clipboard.close()
        for app in self.running:
            app.stop()

    def copy(self, press):
        """Runs press (a click on a copy button) and returns the new clipboard text."""
        self.clipboard.mark()
        press()
        return self.clipboard.changed().decode("utf-8")

    def save_screen(self, name):
        os.makedirs(self.screenshots, exist_ok=True)
        path = os.path.join(self.screenshots, name + ".png")
        desktop.screenshot().save(path)
        return path

    def save_page(self, app, name):
        os.makedirs(self.screenshots, exist_ok=True)
        x, y, width, height = desktop.extents(app.window)
        path = os.path.join(self.screenshots, name + ".png")
        desktop.screenshot().crop(x, y, width, height).save(path)
        return path


def expect_equal(what, actual, expected):
    if actual != expected:
        raise Failure("%s differs.\nexpected: %r\nactual:   %r" % (what, expected, actual))


def expect_colour(what, node, expected):
    """The most common colour of a widget on screen, from a fresh screenshot."""
    x, y, width, height = desktop.extents(node)
    actual = wait_until(
        "%s on %s" % (what, expected),
        lambda: (lambda colour: colour if desktop.hex_colour(colour) == expected else None)(
            desktop.screenshot().crop(x, y, width, height).dominant()), timeout=5)
    return actual


# The cases.

def case_image(context):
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


CASES = {
    "image": case_image,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    arguments = parser.parse_args()

    context = Context(arguments)
    try:
        CASES[arguments.case](context)
    except Exception:
        traceback.print_exc()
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
