"""Drives programs on an X display the way a user and a screen reader do.

Widgets are found through the accessibility tree (AT-SPI), the pointer and keyboard are
moved with xdotool, the screen is read with ImageMagick's import and the clipboard with
xclip. Every wait polls with a deadline; nothing sleeps for a fixed long time.
"""

import os
import queue
import signal
import subprocess
import sys
import threading
import time

import pyatspi


class Failure(AssertionError):
    pass


STARTED = time.monotonic()


def log(message):
    """Notes a step, with the seconds since the driver started, on standard error."""
    print("[%6.2f] %s" % (time.monotonic() - STARTED, message), file=sys.stderr, flush=True)


def wait_until(what, probe, timeout=30.0, interval=0.05):
    """Calls probe until it returns something true and returns that, or fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def run(*command, timeout=30, check=True, **kwargs):
    """Runs a short command and returns its standard output as bytes."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, **kwargs)
    if check and done.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(command), done.returncode,
                                               done.stderr.decode(errors="replace").strip()))
    return done.stdout


class Process:
    """A program started by the driver; its output lines can be waited for."""

    def __init__(self, command, cwd=None, env=None):
        self.command = command
        self.lines = queue.Queue()
        self.seen = []
        # Every line the program printed, kept whole for the report of a failure.
        self.printed = []
        self.popen = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            line = raw.decode(errors="replace").rstrip("\n")
            self.printed.append(line)
            self.lines.put(line)

    def output(self):
        """All that the program printed on standard output and standard error so far; once
        it has exited, all it ever printed."""
        if self.popen.poll() is not None:
            self.reader.join(timeout=5)
        return "\n".join(self.printed)

    @property
    def pid(self):
        return self.popen.pid

    def wait_line(self, prefix, timeout=10.0):
        """Waits for an output line starting with prefix and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            for line in self.seen:
                if line.startswith(prefix):
                    self.seen.remove(line)
                    return line
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure("%s printed no line starting with %r; output so far: %r"
                              % (os.path.basename(self.command[0]), prefix, self.seen))
            try:
                self.seen.append(self.lines.get(timeout=min(remaining, 0.1)))
            except queue.Empty:
                if self.popen.poll() is not None and self.lines.empty():
                    raise Failure("%s exited with %d before printing %r; output: %r"
                                  % (os.path.basename(self.command[0]),
                                     self.popen.returncode, prefix, self.seen))

    def wait_exit(self, timeout=10.0):
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not exit within %.0f s"
                          % (os.path.basename(self.command[0]), timeout))

    def stop(self):
        if self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM)
            try:
                self.popen.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()


class Picture:
    """An RGB picture, as read from the screen or from a file."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    @classmethod
    def from_ppm(cls, data):
        # Binary PPM: "P6", width, height, maximum value, one blank, then the samples.
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure("unexpected picture header %r" % fields)
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[position + 1:position + 1 + 3 * width * height])

    @classmethod
    def load(cls, path):
        return cls.from_ppm(run("convert", path, "-alpha", "off", "-depth", "8", "ppm:-"))

    def pixel(self, x, y):
        offset = 3 * (y * self.width + x)
        return tuple(self.rgb[offset:offset + 3])

    def crop(self, x, y, width, height):
        rows = [self.rgb[3 * ((y + row) * self.width + x):3 * ((y + row) * self.width + x + width)]
                for row in range(height)]
        return Picture(width, height, b"".join(rows))

    def colours(self):
        """Counts of each colour, most common first."""
        counts = {}
        for offset in range(0, len(self.rgb), 3):
            colour = self.rgb[offset:offset + 3]
            counts[colour] = counts.get(colour, 0) + 1
        return sorted(((tuple(c), n) for c, n in counts.items()), key=lambda item: -item[1])

    def dominant(self):
        return self.colours()[0][0]

    def find(self, pattern):
        """Top-left corner of the first place where pattern appears exactly, or None."""
        first = pattern.rgb[:3 * pattern.width]
        for y in range(self.height - pattern.height + 1):
            row = self.rgb[3 * y * self.width:3 * (y + 1) * self.width]
            start = row.find(first)
            while start != -1:
                if start % 3 == 0:
                    x = start // 3
                    if x + pattern.width <= self.width and self.crop(
                            x, y, pattern.width, pattern.height).rgb == pattern.rgb:
                        return x, y
                start = row.find(first, start + 1)
        return None

    def save(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        run("convert", "ppm:-", path, input=header + self.rgb)


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def screenshot():
    return Picture.from_ppm(run("import", "-window", "root", "-depth", "8", "ppm:-"))


# The pointer and the keyboard.

# The bottom right corner of the screen: far from the window and from the drag source.
OUT_OF_THE_WAY = (1279, 1023)

def pointer():
    """Where the pointer is now, as the X server tells."""
    found = {}
    for line in run("xdotool", "getmouselocation", "--shell").split():
        key, _, value = line.decode().partition("=")
        found[key] = value
    return int(found["X"]), int(found["Y"])


def move(x, y):
    # xdotool's --sync waits for the pointer to move, for about 15 s when it is there already.
    if pointer() == (x, y):
        return
    run("xdotool", "mousemove", "--sync", str(x), str(y))


def click(x, y):
    move(x, y)
    run("xdotool", "click", "1")


def type_text(text):
    run("xdotool", "type", "--delay", "30", text)


def press_keys(*keys):
    run("xdotool", "key", *keys)


# The clipboard.

class Clipboard:
    """Reads the CLIPBOARD selection; a marker put there first shows when it changes."""

    marker = "e2e: nothing copied yet"

    def __init__(self):
        self.holders = []

    def read(self):
        done = subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        return done.stdout if done.returncode == 0 else None

    def mark(self):
        """Puts the marker on the clipboard and waits until it is served."""
        holder = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        holder.stdin.write(self.marker.encode())
        holder.stdin.close()
        self.holders.append(holder)
        wait_until("the clipboard marker", lambda: self.read() == self.marker.encode())

    def changed(self, timeout=10.0):
        """Waits until something other than the marker is on the clipboard and returns it."""
        def probe():
            text = self.read()
            return text if text not in (None, self.marker.encode()) else None
        return wait_until("new clipboard contents", probe, timeout)

    def close(self):
        for holder in self.holders:
            if holder.poll() is None:
                holder.terminate()
            holder.wait()


# The accessibility tree.

def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def centre(node):
    x, y, width, height = extents(node)
    return x + width // 2, y + height // 2


def is_on_screen(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING) and extents(node)[2] > 0
    except Exception:
        return False


def is_checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def descendants(node):
    pending = [node]
    while pending:
        current = pending.pop(0)
        yield current
        try:
            pending[0:0] = [child for child in current if child is not None]
        except Exception:
            # A node can vanish while it is read; its children go with it.
            continue


def application(pid, timeout=20.0):
    """The accessibility tree of the program with this process id."""
    def probe():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        return None
    return wait_until("the accessible application of process %d" % pid, probe, timeout)


def matches(node, role, name):
    try:
        return node.getRoleName() == role and (name is None or node.name.strip() == name)
    except Exception:
        return False


def find_all(root, role, name=None):
    """Every node on screen below root with this role and, if given, this name."""
    return [node for node in descendants(root) if matches(node, role, name) and is_on_screen(node)]


def find(root, role, name=None, timeout=30.0):
    """Waits for a node on screen below root with this role and name, and returns it."""
    what = "%s %r" % (role, name) if name is not None else role
    return wait_until(what + " on screen", lambda: next(iter(find_all(root, role, name)), None),
                      timeout)


# Drag and drop between two processes.

def drag(dragsource, kind, path, target, timeout=10.0):
    """Drags path from a separate drag-source process onto the screen point target, as a
    file URL (kind "file") or as image data (kind "image"), and returns that process.

    The button is released only once the target has accepted the drag. The source keeps
    serving the data after the drop, since under X11 the target fetches it only then; the
    caller stops it when the outcome has been seen.
    """
    source = Process([dragsource, "--" + kind, path, "--title", "Drag source",
                      "--at", "1000,800", "--linger", "8000"])
    try:
        source.wait_line("ready", timeout)
        label = find(application(source.pid, timeout), "label", "Drag from here", timeout)
        start_x, start_y = centre(label)
        move(start_x, start_y)
        run("xdotool", "mousedown", "1")
        source.wait_line("started", timeout)
        steps = 12
        for step in range(1, steps + 1):
            move(start_x + (target[0] - start_x) * step // steps,
                 start_y + (target[1] - start_y) * step // steps)
            time.sleep(0.02)
        # Each small move sends the target a new position, until it answers with a copy.
        deadline = time.monotonic() + timeout
        wiggle = 0
        while True:
            try:
                source.wait_line("action 1", 0.2)
                break
            except Failure:
                if time.monotonic() > deadline:
                    raise Failure("the drop target never accepted the drag")
                wiggle = 1 - wiggle
                move(target[0] + wiggle, target[1])
        run("xdotool", "mouseup", "1")
        source.wait_line("finished 1", timeout)
    except BaseException:
        run("xdotool", "mouseup", "1", check=False)
        source.stop()
        raise
    return source


def close_window(window_id):
    """Sends a window the WM_DELETE_WINDOW request that a window manager's close button sends."""
    from Xlib import X, display, protocol

    connection = display.Display()
    try:
        window = connection.create_resource_object("window", window_id)
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        request = protocol.event.ClientMessage(window=window, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(request, event_mask=X.NoEventMask)
        connection.flush()
    finally:
        connection.close()
