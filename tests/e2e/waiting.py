"""Polling with a time limit: the tests wait for what they can observe instead of sleeping."""

import time


def wait_until(predicate, timeout=10.0, what="the condition", interval=0.02):
    """Calls predicate until it gives a true value, and returns that value; raises AssertionError
    naming what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)
