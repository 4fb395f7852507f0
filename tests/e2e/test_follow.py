"""Following a host: every file the host names is shown in turn, fitted to the picture area (scaled down,
never enlarged) and centred."""

from e2ecase import E2ETestCase
from files import BLUE, CYAN, GREEN, MAGENTA, RED, YELLOW, read_pamphlet, write_halves, write_solid
from looks import centre, fit, paint_box
from waiting import wait_until


class FollowTest(E2ETestCase):
    def painted(self, glance, caption, look):
        """The screenshot of the main window once look(screenshot) is true while the caption is the
        given one (Glance names a file before its picture is loaded and painted), or None when the
        caption changed first."""
        def check():
            image = self.display.screenshot_of(glance.main_window())
            now = glance.caption()
            return ("moved on", None) if now != caption else ("painted", image) if look(image) else None

        return wait_until(check, what=f"the picture of {caption!r} to be painted")[1]

    def test_a_cycling_host_is_followed_file_by_file(self):
        colours = {"red.png": RED, "green.png": GREEN, "blue.png": BLUE}
        names = list(colours)
        paths = [write_solid(self.sandbox.picture(name), 64, 32, colour) for name, colour in colours.items()]
        host = self.start_host("--interval", "500", *paths)
        glance = self.start_glance()
        seen = []
        while len(seen) < 5:
            before = read_pamphlet(host.sentinel)["sequence"]
            caption = glance.caption()
            after = read_pamphlet(host.sentinel)["sequence"]
            name = caption.removesuffix(" - Glance")
            if name not in colours or (seen and seen[-1] == name):
                continue
            # The host names the paths in turn from sequence number 1 on; Glance shows one it named
            # meanwhile, or the one before while its next poll was still to come.
            named = {names[(sequence - 1) % 3] for sequence in range(before - 1, after + 1)}
            self.assertIn(name, named, "shown out of turn")
            image = self.painted(glance, caption, lambda shot: shot.bounds_of(colours[name]))
            if image is None:
                continue
            # The picture of the named file, at its own size, centred.
            area = image.bounds_of(colours[name])
            self.assertEqual(area[2:], (64, 32))
            for got, want in zip((area[0] + 32, area[1] + 16), centre(paint_box(image))):
                self.assertAlmostEqual(got, want, delta=1)
            seen.append(name)
        self.assertEqual(set(seen), set(names))
        self.assert_silent(glance)

    def show(self, host, glance, name, width, height, left, right, look):
        caption = name + " - Glance"
        host.send("show " + write_halves(self.sandbox.picture(name), width, height, left, right))
        glance.wait_caption(caption)
        return self.painted(glance, caption, look)

    def test_pictures_are_drawn_at_their_own_size_or_scaled_down_and_centred(self):
        host = self.start_host("--stdin")
        glance = self.start_glance()
        glance.wait_caption(" - Glance")
        # The picture area, exactly: a very wide picture is drawn across its whole width, a very tall
        # one down its whole height.
        x, _, area_width, _ = self.show(host, glance, "wide.png", 6000, 30, CYAN, CYAN,
                                        lambda shot: shot.bounds_of(CYAN)).bounds_of(CYAN)
        _, y, _, area_height = self.show(host, glance, "tall.png", 30, 6000, GREEN, GREEN,
                                         lambda shot: shot.bounds_of(GREEN)).bounds_of(GREEN)
        area = (x, y, area_width, area_height)

        colours = (YELLOW, MAGENTA)
        sizes = ((100, 50), (101, 51), (area_width - 1, area_height - 1), (area_width, area_height),
                 (area_width, 100), (2000, 1000), (3000, 1000), (300, 1500))
        for width, height in sizes:
            with self.subTest(f"{width} x {height}"):
                expected = fit(area, width, height)
                # Every other picture swaps the colours, so that the one before cannot pass for it.
                colours = colours[::-1]
                seen = []

                def matches(shot):
                    seen.append(drawn_in(shot, colours))
                    return seen[-1] == expected

                try:
                    self.show(host, glance, f"{width}x{height}.png", width, height, *colours, matches)
                except AssertionError:
                    self.fail(f"drawn at {seen[-1] if seen else None}, not at {expected}")
        self.assert_silent(glance)


def drawn_in(shot, colours):
    """The area (x, y, width, height) that a picture of two halves of colours covers, or None."""
    left, right = shot.bounds_of(colours[0]), shot.bounds_of(colours[1])
    return (left[0], left[1], left[2] + right[2], left[3]) if left and right else None
