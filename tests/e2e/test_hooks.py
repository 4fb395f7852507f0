"""Every file-manager hook of the README, run as its file manager would run it against a real
`glance-host serve`: the line is taken from README.md, the file manager's macro or variable for the
selected file is filled in, and the host's sentinel file must then name that file."""

import os
import re
import shlex
import subprocess
import tempfile
import unittest

from files import read_pamphlet
from programs import Host, Sandbox
from waiting import wait_until

SOURCE = os.environ.get("GLANCE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
README = os.path.join(SOURCE, "README.md")


def hooks():
    """{file manager: the lines of its configuration block} from the README's marked blocks."""
    with open(README) as readme:
        text = readme.read()
    return {name: block.strip().splitlines()
            for name, block in re.findall(r"<!-- hook (\w+) -->\n.*?```\w*\n(.*?)```", text, re.DOTALL)}


def one_line(lines, pattern):
    """The one group that pattern matches in the lines; fails unless exactly one line matches."""
    found = [match.group(1) for match in map(re.compile(pattern).fullmatch, lines) if match]
    if len(found) != 1:
        raise AssertionError(f"expected one line like {pattern!r} in {lines}")
    return found[0]


# How each file manager runs its line for a selected file: (argv, extra environment, current folder).
def lf(lines, path):
    # "&" runs the shell command without waiting; lf hands the current file over as $f.
    return ["sh", "-c", one_line(lines, r"cmd on-select &(.*)")], {"f": path}, "/"


def nnn(lines, path):
    # NNN_PLUG entries are key:command; "!" runs a shell command in the current folder, "*" skips the
    # prompt after it; $nnn is the hovered file's name.
    value = shlex.split(one_line(lines, r"export NNN_PLUG=(.*)"))[0]
    command = re.fullmatch(r"\w:!(.*?)\*?", value).group(1)
    return ["sh", "-c", command], {"nnn": os.path.basename(path)}, os.path.dirname(path)


def ranger(lines, path):
    # shell -f runs in the background; %f is the highlighted file's name, quoted for the shell.
    command = one_line(lines, r"map \w+ shell -f (.*)")
    return ["sh", "-c", command.replace("%f", shlex.quote(os.path.basename(path)))], {}, os.path.dirname(path)


def yazi(lines, path):
    # shell -- runs the command with the hovered file as $0.
    command = one_line(lines, r"run\s*=\s*'shell -- (.*)'")
    return ["sh", "-c", command, path], {}, "/"


def vifm(lines, path):
    # :! runs a shell command ("&" at its end in the background); %c:p is the current file's full
    # path, quoted for the shell.
    command = one_line(lines, r"nnoremap \w+ :!(.*)<cr>")
    return ["sh", "-c", command.replace("%c:p", shlex.quote(path))], {}, "/"


RUNNERS = {"lf": lf, "nnn": nnn, "ranger": ranger, "yazi": yazi, "vifm": vifm}


class _NoDisplay:
    """The environment of programs that need no X server."""

    @staticmethod
    def environment(**extra):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **extra}


class HooksTest(unittest.TestCase):
    def test_every_hook_of_the_readme_names_the_selected_file(self):
        found = hooks()
        self.assertEqual(set(found), set(RUNNERS), "the README's hooks")
        base = os.environ.get("GLANCE_E2E_TMP") or tempfile.gettempdir()
        sandbox = Sandbox(os.path.join(base, self.id().split(".", 1)[-1]))
        host = Host(sandbox, _NoDisplay, "serve")
        self.addCleanup(host.stop)
        environment = _NoDisplay.environment(TMPDIR=sandbox.tmp,
                                             PATH=host.folder + os.pathsep + os.environ["PATH"])
        folder = os.path.join(sandbox.pictures, "holiday pictures")
        os.makedirs(folder)
        for name, lines in found.items():
            with self.subTest(name):
                path = os.path.join(folder, f"{name}'s pick.png")
                open(path, "wb").close()
                argv, extra, cwd = RUNNERS[name](lines, path)
                completed = subprocess.run(argv, env={**environment, **extra}, cwd=cwd, capture_output=True,
                                           timeout=30)
                self.assertEqual(completed.returncode, 0, completed.stderr.decode(errors="replace"))
                wait_until(lambda: read_pamphlet(host.sentinel)["this_path"] == path, 5,
                           what=f"the sentinel file to name {path}")
