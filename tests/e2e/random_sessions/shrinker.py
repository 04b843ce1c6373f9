"""Shrinking: the smallest session that still diverges in the same way."""

import time


def shrink(actions, divergence, attempt, budget_seconds):
    """Cuts actions down while attempt(candidate) gives a divergence of the same
    kind: drops what follows the divergence, then runs of actions (halves down
    to single ones), then the points of each stroke, keys and moves of each
    drag, then moves the points halfway towards the canvas's corner (0, 0),
    again and again. Returns (actions, divergence, tries)."""
    deadline = time.monotonic() + budget_seconds
    tries = 0

    def still(candidate):
        nonlocal tries
        if time.monotonic() >= deadline:
            return None
        tries += 1
        found = attempt(candidate)
        return found if found is not None and found.kind == divergence.kind else None

    def cut(found, candidate):
        return candidate[:found.index + 1] if found.index < len(candidate) else candidate

    best = cut(divergence, actions)
    chunk = max(1, len(best) // 2)
    while chunk >= 1 and time.monotonic() < deadline:
        start = 0
        while start < len(best):
            candidate = best[:start] + best[start + chunk:]
            found = still(candidate) if candidate else None
            if found is not None:
                best, divergence = cut(found, candidate), found
            else:
                start += chunk
        chunk //= 2
    # The lists inside actions: a stroke's points, keys, a drag's moves.
    i = 0
    while i < len(best):
        if best[i][0] in ("stroke", "keys", "drag"):
            j = len(best[i][1]) - 1
            while i < len(best) and j >= (1 if best[i][0] == "stroke" else 0) and len(best[i][1]) > 1:
                candidate = best[:i] + [[best[i][0], best[i][1][:j] + best[i][1][j + 1:]]] + best[i + 1:]
                found = still(candidate)
                if found is not None:
                    best, divergence = cut(found, candidate), found
                j -= 1
        i += 1
    # A stroke's points towards the canvas's corner (0, 0).
    i = 0
    while i < len(best):
        if best[i][0] == "stroke":
            for j in range(len(best[i][1])):
                while i < len(best):
                    x, y = best[i][1][j]
                    nearer = [int(x / 2), int(y / 2)]
                    if nearer == [x, y]:
                        break
                    points = [list(p) for p in best[i][1]]
                    points[j] = nearer
                    candidate = best[:i] + [["stroke", points]] + best[i + 1:]
                    found = still(candidate)
                    if found is None:
                        break
                    best, divergence = cut(found, candidate), found
                if i >= len(best):
                    break
        i += 1
    return best, divergence, tries
