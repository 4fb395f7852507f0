"""The windows as the keyboard drives them: the information windows (translucent, on top, Sentinel Info
at its designed place), switching to the host and back, full screen and back, and Refresh on a sentinel
file cut short."""

from e2ecase import E2ETestCase
from files import BLUE, RED, write_halves
from looks import COOL_BAR_HEIGHT, paint_box
from waiting import wait_until
from x11 import SCREEN_HEIGHT, SCREEN_WIDTH

TRANSLUCENT = 192 / 255
SENTINEL_INFO_PLACE = (794, 372)
INFO_CLIENT_SIZE = (585, 443)
MAIN_CLIENT_SIZE = (660, 382)


class WindowsTest(E2ETestCase):
    def start(self):
        picture = write_halves(self.sandbox.picture("red and blue.png"), 100, 50, RED, BLUE)
        self.host = self.start_host("--stdin", "--window")
        self.host.send("show " + picture)
        self.glance = self.start_glance()
        self.glance.wait_caption("red and blue.png - Glance")
        self.main = self.glance.main_window()
        self.display.activate(self.main)

    def outer_place(self, window):
        """The top-left corner of the window's frame."""
        area = self.display.geometry(window)
        left, _, top, _ = self.display.frame_extents(window)
        return area.x - left, area.y - top

    def main_state(self):
        main = self.glance.main_window()
        area = self.display.geometry(main)
        return (self.display.frame_extents(main) != (0, 0, 0, 0), self.display.net_wm_state(main),
                (area.width, area.height))

    def test_information_windows_are_translucent_and_on_top_and_sentinel_info_opens_at_its_place(self):
        self.start()
        for keys, title in (("ctrl+shift+s", "Sentinel Info"), ("ctrl+shift+i", "Image Info")):
            with self.subTest(title):
                self.display.key(keys)
                window = wait_until(lambda: self.glance.tool_window(title), what=f"{title} to show")
                self.assertAlmostEqual(self.display.opacity(window), TRANSLUCENT, places=6)
                self.assertIn("ABOVE", self.display.net_wm_state(window))
                area = self.display.geometry(window)
                self.assertEqual((area.width, area.height), INFO_CLIENT_SIZE)
                if title == "Sentinel Info":
                    self.assertEqual(self.outer_place(window), SENTINEL_INFO_PLACE)
        for keys, title in (("ctrl+shift+s", "Sentinel Info"), ("ctrl+shift+i", "Image Info")):
            self.display.key(keys)
            wait_until(lambda: not self.glance.tool_window(title), what=f"{title} to hide")

    def test_ctrl_shift_z_brings_the_host_forward_and_the_host_switches_back(self):
        self.start()
        host_window = self.host.window()
        for _ in range(2):
            self.display.key("ctrl+shift+z")
            wait_until(lambda: self.display.active_window() == host_window, what="the host to come forward")
            # Keys reach Glance only while it is active; in front, the host switches with its command,
            # and the preview takes the keyboard focus, so the next key press is Glance's again.
            self.host.send("command Z")
            wait_until(lambda: self.display.active_window() == self.main, what="the preview to come forward")

    def test_full_screen_is_borderless_maximised_and_on_top_with_shortcuts_and_returns_to_normal(self):
        self.start()
        self.display.key("ctrl+shift+f")
        wait_until(lambda: self.main_state() == (False, {"ABOVE", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"},
                                                 (SCREEN_WIDTH, SCREEN_HEIGHT)), what="full screen")
        image = self.wait_centred(self.glance, RED, 100, 50)
        self.assertLess(paint_box(image)[1], COOL_BAR_HEIGHT, "the toolbars are still shown")
        self.display.key("ctrl+shift+s")
        wait_until(lambda: self.glance.tool_window("Sentinel Info"), what="Sentinel Info to show")
        self.display.key("ctrl+shift+s")
        wait_until(lambda: not self.glance.tool_window("Sentinel Info"), what="Sentinel Info to hide")
        self.display.activate(self.glance.main_window())
        self.display.key("ctrl+shift+f")
        # Back in the normal state it was in, with its designed size.
        wait_until(lambda: self.main_state() == (True, set(), MAIN_CLIENT_SIZE),
                   what="the window to be windowed again")

    def test_full_screen_entered_from_a_maximised_window_returns_maximised(self):
        self.start()
        area = self.display.geometry(self.main)
        # A double click on its title bar maximises a window in openbox.
        self.display.click(area.x + area.width // 2, area.y - self.display.frame_extents(self.main)[2] // 2,
                           repeat=2)
        maximised = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}
        wait_until(lambda: self.main_state()[:2] == (True, maximised), what="the window to be maximised")
        self.display.key("ctrl+shift+f")
        wait_until(lambda: self.main_state()[:2] == (False, maximised | {"ABOVE"}), what="full screen")
        self.display.key("ctrl+shift+f")
        wait_until(lambda: self.main_state()[:2] == (True, maximised),
                   what="the window to be maximised again")

    def test_refresh_on_a_sentinel_file_cut_short_shows_sentinel_info(self):
        glance = self.start_glance()
        main = glance.main_window()
        wait_until(glance.dialogs, what="the message box that no host runs")
        self.display.key("Return")
        wait_until(lambda: not glance.dialogs(), what="the message box to close")
        host = self.start_host("--stdin")
        host.send("raw 0100")  # two bytes: shorter than a pamphlet header
        self.display.activate(main)
        self.display.key("F5")
        wait_until(lambda: glance.tool_window("Sentinel Info"), what="Sentinel Info to show")
        self.assertEqual(glance.caption(), "Glance", "a pamphlet was applied")
        self.assertEqual(glance.dialogs(), [])
        self.assert_silent(glance)
