"""Glance writes nothing: over a session of following a host, carrying out its commands and closing, it
creates, changes or removes no file (the sentinel file it holds open for reading and writing excepted)
and prints nothing."""

import os
import re
import shutil

from e2ecase import E2ETestCase
from files import BLUE, GREEN, RED, YELLOW, write_halves
from waiting import wait_until

# The calls by which a process makes, changes or removes a file; open and openat count when they ask
# for writing or creating.
WRITING_CALLS = ("open", "openat", "creat", "truncate", "rename", "renameat", "renameat2", "link", "linkat",
                 "symlink", "symlinkat", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir", "mknod",
                 "mknodat")
WRITING_FLAGS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE")


def listing(folder):
    """{path: (kind, size, mtime)} of everything under folder, folder itself included."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in [""] + folders + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            found[os.path.relpath(path, folder)] = (info.st_mode >> 12, info.st_size, info.st_mtime_ns)
    return found


def writing_calls(trace, sentinel):
    """The lines of an strace log by which a file was made, changed or removed. Calls that failed
    changed nothing; opening the sentinel file for reading and writing and the null device are allowed."""
    found = []
    for line in trace.splitlines():
        match = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
        if not match or match.group(1) not in WRITING_CALLS or match.group(3) == "-1":
            continue
        call, arguments, _ = match.groups()
        if call in ("open", "openat"):
            path = re.search(r'"((?:[^"\\]|\\.)*)"', arguments).group(1)
            if not WRITING_FLAGS.search(arguments) or path == "/dev/null" or \
                    path == sentinel and "O_CREAT" not in arguments:
                continue
        found.append(line)
    return found


class WritesNothingTest(E2ETestCase):
    def test_a_session_of_following_and_commands_writes_no_file_and_prints_nothing(self):
        pictures = [write_halves(self.sandbox.picture(f"{i}.png"), 120, 60, left, right)
                    for i, (left, right) in enumerate(((RED, BLUE), (GREEN, YELLOW), (BLUE, RED)))]
        host = self.start_host("--stdin", "--window")
        host.send("show " + pictures[0])
        watched = (self.sandbox.tmp, self.sandbox.home, self.sandbox.work, self.sandbox.runtime)
        before = [listing(folder) for folder in watched]

        strace = shutil.which("strace")
        trace_path = os.path.join(self.sandbox.logs, "glance.strace")
        # One log a thread (-ff), so that no call is split across lines by another's.
        prefix = (strace, "-ff", "-qq", "-e", "trace=" + ",".join(WRITING_CALLS), "-e", "signal=none", "-o",
                  trace_path) if strace else ()
        glance = self.start_glance(prefix)
        glance.wait_caption("0.png - Glance", timeout=20)
        for path in pictures[1:]:
            host.send("show " + path)
            glance.wait_caption(os.path.basename(path) + " - Glance")
        for letter, done in (("S", lambda: glance.tool_window("Sentinel Info")),
                             ("I", lambda: glance.tool_window("Image Info")),
                             ("F", lambda: "ABOVE" in self.display.net_wm_state(glance.main_window())),
                             ("F", lambda: "ABOVE" not in self.display.net_wm_state(glance.main_window())),
                             ("M", lambda: self.display.iconic(glance.main_window())),
                             ("M", lambda: not self.display.iconic(glance.main_window())),
                             ("Z", lambda: self.display.active_window() == glance.main_window())):
            host.send("command " + letter)
            wait_until(done, what=f"the command {letter}")
        host.send("command s")
        self.assertEqual(glance.process.wait(20), 0)

        self.assertEqual([listing(folder) for folder in watched], before, "files changed")
        if strace:
            logs = [name for name in os.listdir(self.sandbox.logs) if name.startswith("glance.strace.")]
            self.assertTrue(logs, "strace wrote no log")
            for name in logs:
                with open(os.path.join(self.sandbox.logs, name)) as trace:
                    self.assertEqual(writing_calls(trace.read(), host.sentinel), [], name)
        else:
            print("\nstrace is not installed: the system calls were not traced")
        self.assert_silent(glance)
