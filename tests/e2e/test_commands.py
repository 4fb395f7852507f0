"""The host's remote commands, each as the window manager sees its effect: full screen ("F"), the
information windows ("I", "S"), minimise and restore ("M"), reset ("R"), switching between host and
preview ("Z") and closing ("s")."""

from e2ecase import E2ETestCase
from files import BLUE, RED, encode_pamphlet, write_halves
from waiting import wait_until
from x11 import SCREEN_HEIGHT, SCREEN_WIDTH, settle


class RemoteCommandTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.picture = write_halves(self.sandbox.picture("red and blue.png"), 100, 50, RED, BLUE)
        self.host = self.start_host("--stdin", "--window")
        self.host.send("show " + self.picture)
        self.glance = self.start_glance()
        self.glance.wait_caption("red and blue.png - Glance")
        self.host_window = self.host.window()

    def command(self, letter):
        self.host.send("command " + letter)

    def full_screen(self):
        """Whether the main window is borderless, covers the screen and stays on top."""
        main = self.glance.main_window()
        area = self.display.geometry(main)
        return self.display.frame_extents(main) == (0, 0, 0, 0) and \
            {"ABOVE", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.display.net_wm_state(main) and \
            (area.x, area.y, area.width, area.height) == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)

    def windowed(self):
        main = self.glance.main_window()
        return self.display.frame_extents(main) != (0, 0, 0, 0) and \
            not {"ABOVE", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & self.display.net_wm_state(main)

    def test_F_toggles_full_screen(self):
        self.command("F")
        wait_until(self.full_screen, what="full screen")
        self.wait_centred(self.glance, RED, 100, 50)
        self.command("F")
        wait_until(self.windowed, what="the window to have its border again")

    def test_I_and_S_show_and_hide_the_information_windows(self):
        for letter, title in (("S", "Sentinel Info"), ("I", "Image Info")):
            with self.subTest(title):
                self.command(letter)
                wait_until(lambda: self.glance.tool_window(title), what=f"{title} to show")
                self.command(letter)
                wait_until(lambda: not self.glance.tool_window(title), what=f"{title} to hide")

    def test_M_minimises_and_restores_and_brings_the_host_forward(self):
        main = self.glance.main_window()
        self.command("M")
        wait_until(lambda: self.display.iconic(main), what="the preview to be minimised")
        wait_until(lambda: self.display.active_window() == self.host_window, what="the host to be active")
        self.command("M")
        wait_until(lambda: not self.display.iconic(main) and self.display.geometry(main).mapped,
                   what="the preview to be restored")
        self.assertNotIn("HIDDEN", self.display.net_wm_state(main))
        settle()
        self.assertEqual(self.display.active_window(), self.host_window)

    def test_Z_switches_between_host_and_preview_restoring_a_minimised_host(self):
        main = self.glance.main_window()
        self.display.activate(main)
        self.command("Z")
        wait_until(lambda: self.display.active_window() == self.host_window, what="the host to come forward")
        self.command("Z")
        wait_until(lambda: self.display.active_window() == main, what="the preview to come forward")
        self.display.run("xdotool", "windowminimize", "--sync", str(self.host_window))
        self.command("Z")
        wait_until(lambda: self.display.active_window() == self.host_window and
                   not self.display.iconic(self.host_window), what="the host to be restored and active")

    def test_R_resets_so_that_the_next_pamphlet_applied_carries_no_command(self):
        # With the number a reader starts from, the reset pamphlet is not read again, so the pamphlet
        # after it is the first one since the reset: its command is ignored; the next one counts again.
        reset = write_halves(self.sandbox.picture("reset.png"), 60, 30, BLUE, RED)
        self.host.send("raw " + encode_pamphlet(65535, reset, self.host_window, "R").hex())
        self.glance.wait_caption("reset.png - Glance")
        self.command("F")
        self.glance.wait_caption("red and blue.png - Glance")
        settle(0.5)
        self.assertTrue(self.windowed(), "the first command after the reset was carried out")
        self.command("F")
        wait_until(self.full_screen, what="full screen")

    def test_s_closes_Glance(self):
        self.command("s")
        self.assertEqual(self.glance.process.wait(10), 0)
        self.assert_silent(self.glance)
