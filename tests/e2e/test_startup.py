"""Start-up as a user meets it: without a host, Glance says so once and waits for F5; with a host, it
shows the host's current file right after the start timer and ignores that pamphlet's command."""

import time

from e2ecase import E2ETestCase
from files import BLUE, RED, write_halves
from looks import error_line_shown_empty, picture_centred, text_point, toolbar_state
from waiting import wait_until
from x11 import settle

NOT_FOUND = "No qbar.dat sentinel file found! Are any Quillon instances running with /QB?"


class StartupTest(E2ETestCase):
    def message_text(self, box):
        """The text of a message box, selected with a triple click and read back from the primary
        selection."""
        area = self.display.geometry(box)
        x, y = text_point(self.display.screenshot_of(box))
        self.display.click(area.x + x, area.y + y, repeat=3)
        return wait_until(self.display.primary_selection, 5, what="the selected text")

    def test_without_a_host_one_box_tells_so_and_refresh_stays_available(self):
        glance = self.start_glance()
        main = glance.main_window()
        boxes = wait_until(glance.dialogs, what="the message box")
        self.assertEqual(len(boxes), 1)
        self.assertEqual(self.display.title(boxes[0]), "Glance")
        # The message ends in a question mark, which is below the full stop's code: one is added.
        self.assertEqual(self.message_text(boxes[0]), NOT_FOUND + ".")
        self.display.key("Return")
        wait_until(lambda: not glance.dialogs(), what="the message box to close")
        settle(0.5)
        self.assertEqual(glance.dialogs(), [], "a second message box followed")

        image = self.display.screenshot_of(main)
        self.assertEqual(toolbar_state(image), {"Refresh": True, "Autorefresh": False, "Quillon": False})
        self.assertTrue(error_line_shown_empty(image), "the error line is not shown empty")
        self.assertEqual(glance.caption(), "Glance")

        # Autorefresh is off: a host that starts now is not followed; Refresh (F5) reads it.
        write_halves(self.sandbox.picture("a.png"), 100, 50, RED, BLUE)
        self.start_host(self.sandbox.picture("a.png"))
        settle(1.2)
        self.assertEqual(glance.caption(), "Glance")
        self.display.activate(main)
        self.display.key("F5")
        glance.wait_caption("a.png - Glance")
        self.assertEqual(glance.dialogs(), [])
        self.assert_silent(glance)

    def test_with_a_host_its_current_file_shows_and_its_command_is_ignored(self):
        picture = write_halves(self.sandbox.picture("red and blue.png"), 100, 50, RED, BLUE)
        host = self.start_host("--stdin", "--window")
        host.send("show " + picture)
        host.send("command s")  # the current pamphlet would close Glance
        started = time.monotonic()
        glance = self.start_glance()
        glance.wait_caption("red and blue.png - Glance", timeout=5)
        print(f"\nfirst pamphlet shown {time.monotonic() - started:.2f} s after Glance was started")
        image = self.painted(glance, RED)
        settle(0.5)
        self.assertTrue(glance.running(), "Glance carried out the first pamphlet's command")
        self.assertEqual(toolbar_state(image), {"Refresh": False, "Autorefresh": True, "Quillon": True})
        self.assertFalse(error_line_shown_empty(image), "the error line is still shown")
        # Drawn at its own size, centred in the picture area.
        red = image.bounds_of(RED)
        self.assertEqual(image.bounds_of(BLUE), (red[0] + 50, red[1], 50, 50))
        self.assertTrue(picture_centred(image, RED, 100, 50), "the picture is not drawn in the middle")

        # The second pamphlet's command is carried out.
        host.send("command s")
        self.assertEqual(glance.process.wait(10), 0)
        self.assert_silent(glance)
