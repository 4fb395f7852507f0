"""Glance and glance-host as the tests run them: real processes, each with private folders."""

import os
import re
import select
import shutil
import stat
import subprocess

from files import read_pamphlet
from waiting import wait_until

GLANCE = os.environ.get("GLANCE_EXE", "glance")
GLANCE_HOST = os.environ.get("GLANCE_HOST_EXE", "glance-host")


class Sandbox:
    """The folders of one test: tmp (TMPDIR), home (Glance's HOME), runtime (XDG_RUNTIME_DIR, 0700),
    work (Glance's current folder), pictures, and logs (outputs, screenshots of failures)."""

    FOLDERS = ("tmp", "home", "runtime", "work", "pictures", "logs")

    def __init__(self, root):
        shutil.rmtree(root, ignore_errors=True)
        self.root = root
        for name in self.FOLDERS:
            os.makedirs(os.path.join(root, name))
            setattr(self, name, os.path.join(root, name))
        os.chmod(self.runtime, stat.S_IRWXU)

    def picture(self, name):
        return os.path.join(self.pictures, name)


class Host:
    """A running glance-host started from a copy of its own in a fresh folder, so that its sentinel
    file (beside the copy) is private to it; its trail goes into the sandbox's TMPDIR."""

    def __init__(self, sandbox, display, *args, folder="host", program=GLANCE_HOST):
        self.folder = os.path.join(sandbox.root, folder)
        os.makedirs(self.folder, exist_ok=True)
        self.executable = shutil.copy(program, os.path.join(self.folder, "glance-host"))
        with open(os.path.join(sandbox.logs, folder + ".err"), "wb") as errors:
            self.process = subprocess.Popen(
                [self.executable, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
                env=display.environment(TMPDIR=sandbox.tmp), start_new_session=True)
        ready = self.read_line()
        if not ready.startswith("ready "):
            raise RuntimeError(f"glance-host did not get ready: {ready!r}")
        self.sentinel = ready[len("ready "):]

    def read_line(self, timeout=20):
        """The next line of its output without the line end ('' at its end or after timeout)."""
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.process.stdout], [], [], timeout)
            chunk = os.read(self.process.stdout.fileno(), 1) if ready else b""
            if not chunk:
                break
            line += chunk
        return line.decode().rstrip("\n")

    def send(self, line):
        """One command of --stdin; returns the answer's Sequence. The pamphlet is in the file then."""
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        answer = self.read_line()
        if not answer.startswith("ok "):
            raise RuntimeError(f"glance-host answered {answer!r} to {line!r}")
        return int(answer[3:])

    def window(self):
        """The id of its own window (started with --window), as its pamphlets name it."""
        return read_pamphlet(self.sentinel)["hwnd"]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(10)
        self.process.stdin.close()
        self.process.stdout.close()


class Glance:
    """A running Glance with private TMPDIR, HOME, XDG_RUNTIME_DIR and current folder; its standard
    output and error go to files of the sandbox's logs. prefix runs it under another program (strace)."""

    def __init__(self, sandbox, display, prefix=(), program=GLANCE):
        self.display = display
        self.stdout_path = os.path.join(sandbox.logs, "glance.out")
        self.stderr_path = os.path.join(sandbox.logs, "glance.err")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(
                [*prefix, program], cwd=sandbox.work, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                env=display.environment(TMPDIR=sandbox.tmp, HOME=sandbox.home,
                                        XDG_RUNTIME_DIR=sandbox.runtime),
                start_new_session=True)
        self._pid = None

    def pid(self):
        """Glance's own process id (under a prefix, that of the child the prefix started)."""
        if self._pid is None:
            self._pid = wait_until(lambda: self._glance_pid(), what="Glance's process")
        return self._pid

    def _glance_pid(self):
        for pid in [self.process.pid, *_descendants(self.process.pid)]:
            try:
                if os.path.basename(os.readlink(f"/proc/{pid}/exe")) == "glance":
                    return pid
            except OSError:
                pass
        return None

    def windows(self):
        """Glance's managed windows as {window: (title, kind)}, kind "main", "dialog" or "tool"."""
        found = {}
        for window in self.display.clients():
            props = self.display.properties(window, "_NET_WM_PID", "_NET_WM_WINDOW_TYPE")
            if props.get("_NET_WM_PID") != str(self.pid()):
                continue
            kinds = props.get("_NET_WM_WINDOW_TYPE", "")
            kind = "dialog" if "DIALOG" in kinds else "tool" if "UTILITY" in kinds else "main"
            found[window] = (self.display.title(window), kind)
        return found

    def main_window(self, timeout=10):
        def main():
            return next((w for w, (_, kind) in self.windows().items() if kind == "main"), None)

        return wait_until(main, timeout, what="Glance's main window")

    def caption(self):
        return self.display.title(self.main_window())

    def wait_caption(self, caption, timeout=10):
        wait_until(lambda: self.caption() == caption, timeout, what=f"the caption {caption!r} (now "
                   f"{self.caption()!r})")

    def dialogs(self):
        return [w for w, (_, kind) in self.windows().items() if kind == "dialog"]

    def tool_window(self, title):
        """The visible information window of that caption, or None."""
        return next((w for w, (name, kind) in self.windows().items() if kind == "tool" and name == title), None)

    def rss_kib(self):
        with open(f"/proc/{self.pid()}/status") as status:
            return int(re.search(r"VmRSS:\s+(\d+) kB", status.read()).group(1))

    def running(self):
        return self.process.poll() is None

    def output(self):
        with open(self.stdout_path, "rb") as out, open(self.stderr_path, "rb") as err:
            return out.read(), err.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def _descendants(pid):
    children = []
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as file:
            children = [int(child) for child in file.read().split()]
    except OSError:
        pass
    return children + [grandchild for child in children for grandchild in _descendants(child)]
