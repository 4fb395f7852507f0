"""The base of every end-to-end test: a session of a sandbox of folders, a private X server with
openbox, and the processes the test starts, all stopped again when the test ends. A failing test
leaves its sandbox with a screenshot of the screen as it failed in its logs folder."""

import os
import tempfile
import unittest

from looks import picture_centred
from programs import Glance, Host, Sandbox
from waiting import wait_until
from x11 import XDisplay


class Session:
    """A sandbox under root, an X server, and the hosts and Glances started in it; close() stops them
    all, the last started first. The sandbox stays, for a look at its logs."""

    def __init__(self, root):
        self.sandbox = Sandbox(root)
        self._log = open(os.path.join(self.sandbox.logs, "x.log"), "wb")
        self._processes = []
        try:
            self.display = XDisplay(self.sandbox.root, self._log)
        except BaseException:
            self._log.close()
            raise

    def start_host(self, *args, **options):
        host = Host(self.sandbox, self.display, *args, **options)
        self._processes.append(host)
        return host

    def start_glance(self, prefix=(), **options):
        glance = Glance(self.sandbox, self.display, prefix, **options)
        self._processes.append(glance)
        return glance

    def close(self):
        for process in reversed(self._processes):
            process.stop()
        self._processes = []
        self.display.close()
        self._log.close()


class E2ETestCase(unittest.TestCase):
    def setUp(self):
        base = os.environ.get("GLANCE_E2E_TMP") or tempfile.gettempdir()
        self.session = Session(os.path.join(base, self.id().split(".", 1)[-1]))
        self.addCleanup(self.session.close)
        self.sandbox, self.display = self.session.sandbox, self.session.display
        self._failures = self._failure_count()

    def tearDown(self):
        if self._failure_count() > self._failures:
            self.display.save_screenshot(os.path.join(self.sandbox.logs, "failure.png"))
            print(f"\n{self.id()}: sandbox kept in {self.sandbox.root}")

    def _failure_count(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return len(result.failures) + len(result.errors) if result else 0

    def start_host(self, *args, **options):
        return self.session.start_host(*args, **options)

    def start_glance(self, prefix=(), **options):
        return self.session.start_glance(prefix, **options)

    def painted(self, glance, colour):
        """A screenshot of Glance's main window once it shows colour: a pamphlet names its file in the
        caption before the picture is loaded and painted."""
        def check():
            image = self.display.screenshot_of(glance.main_window())
            return image if image.bounds_of(colour) else None

        return wait_until(check, what=f"the colour {colour} to be painted")

    def wait_centred(self, glance, left_colour, width, height):
        """Waits until the main window shows a picture of width x height with a left half of left_colour
        at its own size in the middle of the picture area; returns that screenshot."""
        def check():
            image = self.display.screenshot_of(glance.main_window())
            return image if picture_centred(image, left_colour, width, height) else None

        return wait_until(check, what="the picture to be drawn in the middle of the picture area")

    def assert_silent(self, glance):
        """Glance printed nothing on standard output or standard error."""
        out, err = glance.output()
        self.assertEqual(out, b"", "Glance wrote on standard output")
        self.assertEqual(err, b"", "Glance wrote on standard error")
