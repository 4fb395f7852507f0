"""cmake --install: the programs in bin/, the desktop entry and the icon in the freedesktop places, and
an installed Glance that follows an installed glance-host."""

import configparser
import os
import struct
import subprocess

from e2ecase import E2ETestCase
from files import BLUE, RED, write_halves

BUILD = os.environ.get("GLANCE_BINARY_DIR", "build")
CMAKE = os.environ.get("GLANCE_CMAKE", "cmake")
PROGRAMS = ["glance", "glance-host", "glance-inspect"] + \
    (["glance-decode"] if os.path.exists(os.path.join(BUILD, "bin", "glance-decode")) else [])
ICON_SIZES = (16, 32, 48)


class InstallTest(E2ETestCase):
    def install(self):
        prefix = os.path.join(self.sandbox.root, "prefix")
        completed = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], capture_output=True,
                                   timeout=120)
        self.assertEqual(completed.returncode, 0, completed.stderr.decode(errors="replace"))
        return prefix

    def test_install_puts_the_programs_the_desktop_entry_and_the_icon_in_place(self):
        prefix = self.install()
        installed = {os.path.relpath(os.path.join(root, name), prefix)
                     for root, _, names in os.walk(prefix) for name in names}
        expected = {f"bin/{name}" for name in PROGRAMS} | {"share/applications/glance.desktop"} | \
            {f"share/icons/hicolor/{size}x{size}/apps/glance.png" for size in ICON_SIZES}
        self.assertEqual(installed, expected)
        for name in PROGRAMS:
            self.assertTrue(os.access(os.path.join(prefix, "bin", name), os.X_OK), name)

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(prefix, "share/applications/glance.desktop"))
        desktop = entry["Desktop Entry"]
        self.assertEqual((desktop["Type"], desktop["Exec"], desktop["Icon"]),
                         ("Application", "glance", "glance"))
        for size in ICON_SIZES:
            icon_path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/glance.png")
            with open(icon_path, "rb") as icon:
                header = icon.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))

        # The installed programs work together: Glance finds its decoder beside itself.
        bin_folder = os.path.join(prefix, "bin")
        host = self.start_host("serve", program=os.path.join(bin_folder, "glance-host"))
        glance = self.start_glance(program=os.path.join(bin_folder, "glance"))
        glance.wait_caption(" - Glance")
        picture = write_halves(self.sandbox.picture("installed.png"), 100, 50, RED, BLUE)
        sent = subprocess.run([host.executable, "send", picture],
                              env=self.display.environment(TMPDIR=self.sandbox.tmp), capture_output=True,
                              timeout=30)
        self.assertEqual(sent.returncode, 0, sent.stderr)
        glance.wait_caption("installed.png - Glance")
        self.assertEqual(self.painted(glance, RED).bounds_of(RED)[2:], (50, 50))
        self.assert_silent(glance)
