"""The soak in its short form: 15 s of a host rewriting its sentinel file at 500 pamphlets a second,
with torn writes, cut files and wrong checksums, while Glance follows. bench/soak runs it for 60 s."""

from e2ecase import E2ETestCase
from soak import run_soak

SECONDS = 15
RATE = 500
MAX_GROWTH_KIB = 5 * 1024


class SoakTest(E2ETestCase):
    def test_glance_keeps_following_in_flat_memory_and_ends_on_the_last_pamphlet(self):
        figures = run_soak(self, SECONDS, RATE, report=lambda line: None)
        print("\n" + figures["summary"])
        print(f"read errors reported: {figures['read_errors']}")
        print("RSS (s, KiB): " + " ".join(f"{at:g}:{rss}" for at, rss in figures["samples"]))
        self.assertGreater(len(figures["captions"]), 3, "Glance did not follow the host")
        self.assertLess(figures["growth_kib"], MAX_GROWTH_KIB)
        self.assertTrue(figures["glance"].running())
        self.assert_silent(figures["glance"])
