"""A private X server with a window manager, and what the tests ask of it: window properties, input and
screenshots, all through the standard X utilities (xprop, xwininfo, xdotool, xclip, import)."""

import codecs
import os
import re
import subprocess
import time

from waiting import wait_until

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080


class Image:
    """An RGB screenshot; pixel(x, y) gives (r, g, b)."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @classmethod
    def from_ppm(cls, ppm):
        # "P6 WIDTH HEIGHT MAXVAL" then one byte a channel; the header's fields end in one blank each.
        fields = []
        position = 0
        while len(fields) < 4:
            match = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)").match(ppm, position)
            fields.append(match.group(2))
            position = match.end()
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit PPM picture")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, ppm[position + 1:position + 1 + width * height * 3])

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def crop(self, x, y, width, height):
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + width, self.width), min(y + height, self.height)
        rows = [self.data[(row * self.width + x0) * 3:(row * self.width + x1) * 3] for row in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def bounds_of(self, colour):
        """The smallest (x, y, width, height) holding every pixel of exactly colour, or None."""
        target = bytes(colour)
        left = right = top = bottom = None
        for y in range(self.height):
            line = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            first = _aligned(line, target, line.find)
            if first is None:
                continue
            last = _aligned(line, target, line.rfind)
            top = y if top is None else top
            bottom = y
            left = first if left is None else min(left, first)
            right = last if right is None else max(right, last)
        return None if top is None else (left, top, right - left + 1, bottom - top + 1)

    def colours(self):
        return {tuple(self.data[i:i + 3]) for i in range(0, len(self.data), 3)}


def _aligned(line, target, find):
    """The pixel index of the first (find) or last (rfind) whole pixel equal to target, or None: a
    match across two pixels' channels does not count."""
    forward = find == line.find
    start = find(target)
    while start >= 0:
        if start % 3 == 0:
            return start // 3
        start = line.find(target, start + 1) if forward else line.rfind(target, 0, start + len(target) - 1)
    return None


class Geometry:
    def __init__(self, x, y, width, height, mapped):
        self.x, self.y, self.width, self.height, self.mapped = x, y, width, height, mapped

    def __repr__(self):
        return f"Geometry({self.x}, {self.y}, {self.width}, {self.height}, mapped={self.mapped})"


class XDisplay:
    """Xvfb on a display number of its own choosing, reached by its abstract socket only (no lock file,
    no socket in the shared temporary folder, no TCP), with openbox managing its windows. Everything
    is stopped by close()."""

    def __init__(self, folder, log):
        self._processes = []
        self._log = log
        # The window manager gets a home of its own, so that whatever it keeps stays out of Glance's.
        self._wm_home = os.path.join(folder, "wm-home")
        os.makedirs(self._wm_home, exist_ok=True)
        try:
            for attempt in range(3):
                # A server that a busy machine did not get going is replaced by a new one.
                if self._start_server() and self._start_window_manager():
                    return
                self.close()
            raise RuntimeError("no X server with a window manager could be started")
        except BaseException:
            self.close()
            raise

    def _start_server(self):
        read_end, write_end = os.pipe()
        self._processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolock", "-nolisten", "tcp", "-nolisten", "unix",
             "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"],
            pass_fds=(write_end,), stdout=self._log, stderr=self._log, start_new_session=True))
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as numbers:
            # The number and its line end may come in separate writes.
            while not number.endswith(b"\n"):
                chunk = numbers.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            return False
        self.name = ":" + number.decode().strip()
        return self._wait(lambda: subprocess.run(["xprop", "-root", "-len", "0"], env=self.environment(),
                                                 capture_output=True, timeout=30).returncode == 0)

    def _start_window_manager(self):
        openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.environment(HOME=self._wm_home),
                                   stdout=self._log, stderr=self._log, start_new_session=True)
        self._processes.append(openbox)
        return self._wait(lambda: openbox.poll() is not None or
                          "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run("xprop", "-root", check=False)) and \
            openbox.poll() is None

    @staticmethod
    def _wait(predicate):
        try:
            wait_until(predicate, what="the X server")
            return True
        except AssertionError:
            return False

    def close(self):
        """Stops the window manager and the server; can be called more than once."""
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes = []

    def environment(self, **extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.name}
        env.update(extra)
        return env

    def run(self, *args, check=True):
        completed = subprocess.run(args, env=self.environment(), capture_output=True, timeout=30)
        if check and completed.returncode != 0:
            raise RuntimeError(f"{args[0]} failed: {completed.stderr.decode(errors='replace')}")
        return completed.stdout.decode(errors="replace")

    # ---- windows ----------------------------------------------------------------------------------

    def clients(self):
        """The windows the window manager manages, oldest first."""
        listing = self.run("xprop", "-root", "_NET_CLIENT_LIST")
        return [int(window, 16) for window in re.findall(r"0x[0-9a-f]+", listing)]

    def active_window(self):
        found = re.findall(r"0x[0-9a-f]+", self.run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        return int(found[0], 16) if found else 0

    def properties(self, window, *names):
        """{name: text after '=' or ':'} for the properties the window has; missing ones are left out."""
        output = self.run("xprop", "-id", str(window), *names, check=False)
        found = {}
        for line in output.splitlines():
            match = re.match(r"([A-Z_a-z0-9]+)(\([A-Z_0-9]+\))?(?: = |:\s*)(.*)", line)
            if match and "not found" not in line and "no such atom" not in line:
                found[match.group(1)] = match.group(3).strip()
        return found

    def title(self, window):
        """_NET_WM_NAME, which xprop prints quoted with the bytes beyond ASCII as octal escapes."""
        text = self.properties(window, "_NET_WM_NAME").get("_NET_WM_NAME", "")
        quoted = text[1:-1] if text.startswith('"') else text
        return codecs.escape_decode(quoted.encode())[0].decode(errors="replace")

    def net_wm_state(self, window):
        text = self.properties(window, "_NET_WM_STATE").get("_NET_WM_STATE", "")
        return {name.strip().removeprefix("_NET_WM_STATE_") for name in text.split(",") if name.strip()}

    def opacity(self, window):
        """_NET_WM_WINDOW_OPACITY as a fraction, or None when the window has none."""
        text = self.properties(window, "_NET_WM_WINDOW_OPACITY").get("_NET_WM_WINDOW_OPACITY")
        return int(text) / 0xFFFFFFFF if text else None

    def iconic(self, window):
        return "window state: Iconic" in self.run("xprop", "-id", str(window), "WM_STATE", check=False)

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame the window manager puts around the window."""
        text = self.properties(window, "_NET_FRAME_EXTENTS").get("_NET_FRAME_EXTENTS", "0, 0, 0, 0")
        return tuple(int(value) for value in text.split(","))

    def geometry(self, window):
        output = self.run("xwininfo", "-id", str(window), check=False)

        def number(label):
            match = re.search(label + r":\s+(-?\d+)", output)
            return int(match.group(1)) if match else 0

        return Geometry(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                        number("Height"), "IsViewable" in output)

    # ---- input ------------------------------------------------------------------------------------

    def activate(self, window):
        self.run("xdotool", "windowactivate", "--sync", str(window))

    def key(self, *keys, window=None):
        """Presses keys (xdotool names such as ctrl+shift+s) in the focused window, or sends them to
        window."""
        target = ["--window", str(window)] if window else []
        self.run("xdotool", "key", "--clearmodifiers", *target, *keys)

    def click(self, x, y, repeat=1):
        # Without --sync, which waits long when the pointer is already there; the server takes the move
        # before the click in any case.
        self.run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat), "--delay", "80", "1")

    def primary_selection(self):
        completed = subprocess.run(["xclip", "-o", "-selection", "primary"], env=self.environment(),
                                   capture_output=True, timeout=10)
        return completed.stdout.decode(errors="replace") if completed.returncode == 0 else None

    # ---- pictures ---------------------------------------------------------------------------------

    def screenshot(self):
        shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.environment(),
                              capture_output=True, check=True, timeout=30)
        return Image.from_ppm(shot.stdout)

    def save_screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.environment(), capture_output=True,
                       timeout=30)

    def screenshot_of(self, window):
        """The window's own area as the screen shows it."""
        area = self.geometry(window)
        return self.screenshot().crop(area.x, area.y, area.width, area.height)


def settle(seconds=0.3):
    """A pause for the window manager and Glance to finish what they do after an event that leaves
    nothing to poll for (used only where the tests check that nothing happens)."""
    time.sleep(seconds)
