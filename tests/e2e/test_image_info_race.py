"""Image Info shown and hidden again and again while a fast host alternates a picture and a file that is
none: every showing reads the sentinel file between the pamphlets that the watcher hands over, which
replace the picture or drop it."""

from e2ecase import E2ETestCase
from files import BLUE, RED, write_halves
from waiting import wait_until


class ImageInfoRaceTest(E2ETestCase):
    def test_glance_survives_image_info_toggled_throughout_a_flood(self):
        picture = write_halves(self.sandbox.picture("picture.png"), 100, 50, RED, BLUE)
        missing = self.sandbox.picture("missing.png")
        self.start_host("soak", "--rate", "500", "--seconds", "9", picture, missing)
        glance = self.start_glance()
        main = glance.main_window()
        wait_until(lambda: glance.caption() != "Glance", what="Glance to follow the host")
        self.display.activate(main)
        self.display.run("xdotool", "key", "--delay", "20", *["ctrl+shift+i"] * 200)
        self.assertTrue(glance.running(), f"Glance ended, status {glance.process.returncode}")
