"""The Bitloom window as a user sees it: mode buttons, pages, drop areas and result rows."""

import os
import subprocess
import time

import desktop
from desktop import Failure, find, find_all, wait_until


class Bitloom:
    """A running Bitloom, started in the given working directory."""

    def __init__(self, executable, cwd, dragsource, arguments=()):
        self.dragsource = dragsource
        env = dict(os.environ)
        # The real desktop platform, and the accessibility bridge even without a screen reader.
        env.pop("QT_QPA_PLATFORM", None)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        desktop.log("starting %s in %s" % (executable, cwd))
        self.process = desktop.Process([executable] + list(arguments), cwd=cwd, env=env)
        self.sources = []
        self.app = desktop.application(self.process.pid)
        self.window = find(self.app, "filler", "Bitloom", timeout=20)
        desktop.log("window found")

    # Finding things.

    def page(self):
        """The page shown now: the panel on screen that holds a result list."""
        def probe():
            for node in desktop.descendants(self.window):
                if desktop.matches(node, "filler", None) and desktop.is_on_screen(node) and any(
                        desktop.matches(child, "list", None) for child in node):
                    return node
            return None
        return wait_until("the current page", probe)

    def side_bar(self):
        """The column of mode buttons, with "Help" at its foot."""
        help_button = find(self.window, "push button", "Help")
        return help_button.parent

    def drop_area(self):
        """The current page's drop area, the largest label on it."""
        labels = find_all(self.page(), "label")
        if not labels:
            raise Failure("no label on the current page")
        return max(labels, key=lambda node: desktop.extents(node)[2] * desktop.extents(node)[3])

    def result_list(self):
        return find(self.page(), "list")

    def rows(self):
        """The current page's result rows, top to bottom, scrolled into view or not."""
        items = [node for node in self.result_list() if desktop.matches(node, "list item", None)]
        return sorted(items, key=lambda node: desktop.extents(node)[1])

    def wait_rows(self, count, timeout=30.0):
        """Waits until the current page has count result rows and returns them."""
        def probe():
            rows = self.rows()
            return rows if len(rows) == count else None
        return wait_until("%d result rows" % count, probe, timeout)

    # Doing things.

    def press(self, role, name):
        desktop.click(*desktop.centre(find(self.window, role, name)))

    def mode(self, name, landmark_role, landmark_name):
        """Presses a mode button and waits until a control of that page is on screen."""
        self.press("push button", name)
        find(self.window, landmark_role, landmark_name)

    def set_checked(self, role, name, checked):
        node = find(self.window, role, name)
        if desktop.is_checked(node) != checked:
            desktop.click(*desktop.centre(node))
        wait_until("%s %r %s" % (role, name, "checked" if checked else "unchecked"),
                   lambda: desktop.is_checked(node) == checked)

    def fill(self, name, text):
        """Clicks into a text field, replaces its text by typing and waits for it to show."""
        field = find(self.window, "text", name)
        desktop.click(*desktop.centre(field))
        desktop.press_keys("ctrl+a", "BackSpace")
        desktop.type_text(text)
        wait_until("%r in the field %r" % (text, name),
                   lambda: field.queryText().getText(0, -1) == text)

    def choose_row(self, row):
        """Clicks a result row beside its picture and waits until it is selected."""
        x, y, width, height = desktop.extents(row)
        desktop.click(x + width // 3, y + height // 2)
        wait_until("the row to be selected",
                   lambda: row.getState().contains(desktop.pyatspi.STATE_SELECTED))

    def drop(self, kind, path):
        """Drags a file (kind "file") or its picture (kind "image") onto the page's drop area."""
        target = desktop.centre(self.drop_area())
        desktop.log("dragging %s %s" % (kind, os.path.basename(path)))
        self.sources.append(desktop.drag(self.dragsource, kind, path, target))
        desktop.log("dropped")

    def wait_status(self, text, timeout=30.0):
        """Waits until the current drop area shows text; returns the drop area."""
        def probe():
            area = self.drop_area()
            return area if area.name == text else None
        return wait_until("the drop area to read %r" % text, probe, timeout)

    def row_buttons(self, row):
        """Centres of the buttons at the right end of a result row, left to right.

        The buttons of a row live in its item widget, which the accessibility tree does not
        show, so they are found on the screen: the row's right end is scanned leftwards for
        the columns that the button occupies.
        """
        x, y, width, height = desktop.extents(row)
        shot = desktop.screenshot().crop(x, y, width, height)
        # A few pixels at the edges may belong to the row's own frame or highlight.
        inset = 3
        band = range(inset, height - inset)
        background = shot.crop(inset, inset, width - 2 * inset, height - 2 * inset).dominant()

        def ink(column):
            return sum(1 for line in band if shot.pixel(column, line) != background)

        right = width - 1 - inset
        while right > inset and ink(right) < 2:
            right -= 1
        left = right
        gap = 0
        # A button is one run of marked columns; a few blank ones may stand between halves.
        while left > inset and gap < 6:
            left -= 1
            gap = gap + 1 if ink(left) < 2 else 0
        left += gap
        lines = [line for line in band
                 if any(shot.pixel(column, line) != background for column in (left, right))]
        if not lines or right - left < 20:
            raise Failure("no button found at the right end of the row at %d,%d" % (x, y))
        return x + left, x + right, y + (lines[0] + lines[-1]) // 2

    def press_row_button(self, row, which):
        """Presses "ML code" (which 0) or "Variant" (which 1) of a split button, or the
        single "Map data" button (which None)."""
        left, right, middle = self.row_buttons(row)
        desktop.log("button %s of the row: %d to %d, at height %d" % (which, left, right, middle))
        if which is None:
            desktop.click((left + right) // 2, middle)
        else:
            # The two halves of the split button are equally wide.
            quarter = (right - left) // 4
            desktop.click(left + quarter + which * 2 * quarter, middle)

    # Ending.

    def close(self):
        """Asks the window to close as a window manager would, and checks a clean exit.

        On a busy machine Qt now and then loses a close request that arrives while it is
        busy (the window simply stays), so the request is repeated, as a user would
        click the close button again. On a loaded machine the window was also seen to take
        none for over 28 s (as if its event loop waited on a call to the accessibility bus,
        whose calls time out after 25 s), so the program must be gone within 60 s."""
        for source in self.sources:
            source.stop()
        self.sources = []
        deadline = time.monotonic() + 60
        requests = 0
        while self.process.popen.poll() is None:
            if time.monotonic() > deadline:
                raise Failure("Bitloom did not exit after %d close requests" % requests)
            ids = desktop.run("xdotool", "search", "--onlyvisible", "--pid",
                              str(self.process.pid), "--name", "^Bitloom$", check=False).split()
            if ids:
                requests += 1
                desktop.log("close request %d to window %s" % (requests, ids[0].decode()))
                desktop.close_window(int(ids[0]))
            try:
                self.process.popen.wait(timeout=2)
            except subprocess.TimeoutExpired:
                pass
        status = self.process.popen.returncode
        desktop.log("exited with %d" % status)
        if status != 0:
            raise Failure("Bitloom exited with %d; its output:\n%s" % (status, self.process.output()))

    def stop(self):
        for source in self.sources:
            source.stop()
        self.process.stop()
