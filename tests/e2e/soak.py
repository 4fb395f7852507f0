"""The soak: glance-host rewrites its sentinel file hundreds of times a second, torn writes, cut files and
wrong checksums mixed in, while Glance follows with both information windows open. Used by the e2e
test (15 s) and by bench/soak (60 s)."""

import os
import statistics
import time

from files import BLUE, GREEN, MAGENTA, RED, YELLOW, write_halves
from looks import COOL_BAR_HEIGHT, toolbar_buttons, toolbar_state
from waiting import wait_until
from x11 import SCREEN_WIDTH

# Memory is measured from this second of the run on; before it Glance is still starting.
SETTLED_AFTER = 3
INFO_WINDOWS = (("ctrl+shift+s", "Sentinel Info"), ("ctrl+shift+i", "Image Info"))


def soak_files(sandbox):
    """Pictures of several sizes, a file that is no picture and a path that does not exist."""
    sizes = ((120, 60, RED, BLUE), (800, 600, GREEN, YELLOW), (33, 77, MAGENTA, GREEN),
             (2000, 900, BLUE, RED))
    paths = [write_halves(sandbox.picture(f"soak {i}.png"), width, height, left, right)
             for i, (width, height, left, right) in enumerate(sizes)]
    text = sandbox.picture("notes.txt")
    with open(text, "w") as file:
        file.write("not a picture\n")
    return paths + [text, sandbox.picture("missing.png")]


def run_soak(session, seconds, rate, report=print):
    """Runs the soak in the session (an e2ecase.Session or E2ETestCase); returns its figures: the
    host's summary line, the RSS samples (seconds, KiB) and the growth after SETTLED_AFTER, the
    captions seen, the last path and how many read errors Glance reported. Raises AssertionError when
    Glance stops answering or shows any other message box."""
    glance = session.start_glance()
    main = glance.main_window()
    # Glance starts before the host: after the box that no host runs, both information windows are
    # opened while no watcher runs yet; they are filled anew for every pamphlet applied.
    wait_until(glance.dialogs, what="the message box that no host runs")
    session.display.key("Return")
    wait_until(lambda: not glance.dialogs(), what="the message box to close")
    session.display.activate(main)
    session.display.key(*(keys for keys, _ in INFO_WINDOWS))
    wait_until(lambda: all(glance.tool_window(title) for _, title in INFO_WINDOWS),
               what="the information windows to show")
    # Top right, where the information windows leave its toolbar free.
    session.display.run("xdotool", "windowmove", "--sync", str(main), str(SCREEN_WIDTH - 680), "30")

    host = session.start_host("soak", "--rate", str(rate), "--seconds", str(seconds),
                              *soak_files(session.sandbox))
    started = time.monotonic()
    turn_autorefresh_on(session, glance)
    samples, captions = [], set()
    read_errors = 0
    while host.process.poll() is None:
        if not glance.running():
            raise AssertionError(f"Glance ended during the soak, status {glance.process.returncode}")
        elapsed = time.monotonic() - started
        samples.append((round(elapsed, 1), glance.rss_kib()))
        captions.add(glance.caption())
        read_errors += dismiss_read_errors(session, glance)
        report(f"{elapsed:5.1f} s  RSS {samples[-1][1] / 1024:6.1f} MiB  {glance.caption()}")
        time.sleep(max(0.0, 1 - (time.monotonic() - started - elapsed)))
    summary, last = host.read_line(), host.read_line()
    last_path = last.removeprefix("last ")
    read_errors += dismiss_read_errors(session, glance)
    glance.wait_caption(os.path.basename(last_path) + " - Glance", timeout=5)
    # Still answering: the keyboard hides the information windows again.
    session.display.activate(glance.main_window())
    session.display.key(*(keys for keys, _ in INFO_WINDOWS))
    wait_until(lambda: not any(glance.tool_window(title) for _, title in INFO_WINDOWS),
               what="the information windows to hide after the soak")
    return {"summary": summary, "samples": samples, "growth_kib": growth(samples),
            "captions": captions, "last": last_path, "read_errors": read_errors, "glance": glance}


def turn_autorefresh_on(session, glance):
    """Clicks the Autorefresh button (it has no key) and waits until it is drawn pressed."""
    main = glance.main_window()
    area = session.display.geometry(main)
    start, end = toolbar_buttons(session.display.screenshot_of(main))[1]
    session.display.activate(main)
    session.display.click(area.x + (start + end) // 2, area.y + COOL_BAR_HEIGHT // 2)
    wait_until(lambda: toolbar_state(session.display.screenshot_of(main))["Autorefresh"],
               what="Autorefresh to be on")


def growth(samples):
    """How much the resident memory grew from the first seconds after SETTLED_AFTER to the last ones:
    the medians of three samples each, so that the buffers of one large picture being decoded at the
    moment of a sample do not count as growth."""
    settled = [rss for at, rss in samples if at >= SETTLED_AFTER]
    if len(settled) < 3:
        return 0
    return statistics.median(settled[-3:]) - statistics.median(settled[:3])


def dismiss_read_errors(session, glance):
    """Closes the watcher's message boxes about a sentinel file that shrank while it was read (the host
    cut it between two reads of one pamphlet: "Stream read error", which ends the watcher), and turns
    Autorefresh on again with its toolbar button. Returns how many there were; any other box fails."""
    count = 0
    for box in glance.dialogs():
        title = session.display.title(box)
        if title != "EReadError":
            raise AssertionError(f"Glance showed a message box titled {title!r} during the soak")
        session.display.activate(box)
        session.display.key("Return")
        wait_until(lambda: box not in glance.dialogs(), what="the read error's box to close")
        # The ended watcher turns Autorefresh off after the box; a click before that would turn it off.
        main = glance.main_window()
        wait_until(lambda: not toolbar_state(session.display.screenshot_of(main))["Autorefresh"],
                   what="Autorefresh to be off after the read error")
        turn_autorefresh_on(session, glance)
        count += 1
    return count
