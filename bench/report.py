#!/usr/bin/python3
"""Joins the raster benchmark's JSON and the stroke benchmark's lines into one
table and one line of ratios. The stroke benchmark's lines come from one run
per program, each named by its label, and stand side by side in the table.
bench/run.sh calls it with the files of its run.
Usage: report.py RASTER_JSON LABEL=STROKE_TSV [LABEL=STROKE_TSV...]"""
import argparse
import json
import os

# What the report's figures are, printed above them.
HEADER = """\
What the figures are
  Raster: the speed of each line writer in pixels per nanosecond (px/ns): the
  median of 15 repetitions, run interleaved in random order, each over the same
  seeded set of lines of one kind on an ARGB surface of one size. "project" is
  the program's RasterLine (the line of DrawLine, without the GDI+ lock); "sdl2"
  is SDL2's software SDL_RenderDrawLine, "plain" a plain Bresenham, "store-only"
  a loop that only stores the same precomputed pixel addresses. A ratio is the
  project's speed over the contender's: above 1x the project is faster.
  Stroke under Wine: the time of one message handled by the real dialog under
  Wine (QueryPerformanceCounter), median and 95th percentile (p95) over n calls,
  in microseconds, one column per program. Its "share of budget" is the median
  as a share of the time one such event may take: 1 ms for a move, a press or a
  pick (a 1000 Hz mouse sends one every millisecond) and 6.9 ms for a repaint
  (a 144 Hz display shows a frame every 6.9 ms). An indented row "... alone"
  times one part of the row above by itself, in a loop of its own: it is not a
  share of that row, and its median can be larger.
  Goals, each "met" or "MISSED" in the summary: the project at least 1.5x SDL2 on
  random lines at 384x384; at least 1x the plain Bresenham on every kind and size
  (the summary names the slowest case); at least 0.5x the store-only loop on the
  long-line kinds (within 2x of the speed of the stores alone); and the median
  move on the program's canvas (32bppARGB) within its 1 ms budget.
  Times are this machine's at this moment, and vary from run to run.
"""

CONTENDERS = ["project", "sdl2", "plain", "store-only"]
KINDS = ["random", "vertical", "horizontal", "diagonal", "short"]
LONG_KINDS = ["random", "vertical", "horizontal", "diagonal"]
SIZES = ["384", "8192"]
MOVE_BUDGET_US = 1000.0  # a 1000 Hz mouse


def raster_speeds(path):
    """px/ns by (contender, size, kind): the median of the repetitions."""
    with open(path) as f:
        data = json.load(f)
    speeds = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        contender, size, kind = b["run_name"].split("/")
        speeds[(contender, size, kind)] = b["pixels"] / 1e9
    return speeds, data["context"]


def stroke_lines(path):
    rows, info = [], {}
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\r\n").split("\t")
            if fields[0] == "row":
                name, median, p95, budget, note = fields[1:6]
                rows.append((name, float(median), float(p95), float(budget), note))
            elif fields[0] == "info":
                info[fields[1]] = fields[2]
    return rows, info


# The stroke benchmark's info lines that its table shows.
SIZE_KEYS = ("dialog base units", "canvas window", "canvas client", "palette client")
INFO_KEYS = SIZE_KEYS + ("picks that stored their swatch", "bitmaps left undisposed", "timer overhead (median us)",
                         "counted imports of the exe")


def print_table(table):
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for i, r in enumerate(table):
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("raster_json", help="Google Benchmark's JSON of the raster benchmark")
    parser.add_argument("strokes", nargs="+", metavar="LABEL=STROKE_TSV",
                        help="the stroke benchmark's lines of one program, under its label")
    args = parser.parse_args()
    for path in [args.raster_json] + [argument.rpartition("=")[2] for argument in args.strokes]:
        if not os.path.isfile(path):
            parser.error("no such file: %s" % path)
    speeds, context = raster_speeds(args.raster_json)
    runs = []  # (label, rows, info), one per program
    for argument in args.strokes:
        label, _, path = argument.rpartition("=")
        runs.append((label or "wine", *stroke_lines(path)))

    print(HEADER)
    table = [("part", "contender / measurement", "surface", "kind", "result", "ratio or budget", "note")]
    for size in SIZES:
        for kind in KINDS:
            project = speeds[("project", size, kind)]
            for contender in CONTENDERS:
                speed = speeds[(contender, size, kind)]
                if contender == "project":
                    ratio, note = "", "RasterLine, " + context.get(f"pixels/{size}/{kind}", "?") + " px per set"
                else:
                    ratio = f"project/{contender} {project / speed:.2f}x"
                    agree = context.get(f"agree/{contender}/{size}/{kind}")
                    note = f"same pixels as project: {agree} lines" if agree else ""
                table.append(("raster", contender, f"{size}x{size}", kind, f"{speed:.3f} px/ns", ratio, note))
    print_table(table)

    # The stroke on the real canvas: one result and one share of the budget
    # per program, side by side.
    print()
    header = ("stroke under Wine",)
    for label, _, _ in runs:
        header += (label, "share of budget")
    table = [header + ("note",)]
    for name in dict.fromkeys(r[0] for _, rows, _ in runs for r in rows):
        cells, note = (), ""
        for _, rows, _ in runs:
            row = next((r for r in rows if r[0] == name), None)
            if row is None:
                cells += ("", "")
                continue
            _, median, p95, budget, note = row
            cells += (f"median {median:.1f} us, p95 {p95:.1f} us",
                      f"{100 * median / budget:.1f}% of {budget / 1000:.1f} ms")
        table.append((name,) + cells + (note,))
    keys = [k for k in dict.fromkeys(k for _, _, info in runs for k in info)
            if k in INFO_KEYS or k.startswith(("canvas bitmap (", "allocations", "counter check"))]
    keys.sort(key=lambda k: k not in SIZE_KEYS)  # the sizes first
    # Long values go below the table, which they would widen.
    wide = [k for k in keys if any(len(info.get(k, "")) > 24 for _, _, info in runs)]
    for key in keys:
        if key not in wide:
            table.append((key,) + sum(((info.get(key, ""), "") for _, _, info in runs), ()) + ("",))
    print_table(table)
    for key in wide:
        print(f"{key}: " + "; ".join(f"{label}: {info.get(key, '?')}" for label, _, info in runs))

    def ratio(other, size, kind):
        return speeds[("project", size, kind)] / speeds[(other, size, kind)]

    sdl_random = ratio("sdl2", "384", "random")
    plain_min = min((ratio("plain", s, k), f"{s}/{k}") for s in SIZES for k in KINDS)
    store_long = min((ratio("store-only", s, k), f"{s}/{k}") for s in SIZES for k in LONG_KINDS)

    def verdict(ok):
        return "met" if ok else "MISSED"

    parts = [
        f"project/SDL2 random@384 {sdl_random:.2f}x (goal >=1.5: {verdict(sdl_random >= 1.5)})",
        f"project/plain min {plain_min[0]:.2f}x at {plain_min[1]} (goal >=1: {verdict(plain_min[0] >= 1.0)};"
        f" project/store-only there {ratio('store-only', *plain_min[1].split('/')):.2f}x)",
        f"project/store-only long lines min {store_long[0]:.2f}x at {store_long[1]}"
        f" (goal >=0.5: {verdict(store_long[0] >= 0.5)})",
    ]
    for label, rows, info in runs:
        move = next((r for r in rows if r[0].startswith("move, 32bppARGB")), None)
        premultiplied = next((r for r in rows if r[0].startswith("move, 32bppPARGB")), None)
        invalidate = next((r for r in rows if r[0].strip().startswith("InvalidateRect")), None)
        # The program's canvas is the 32bppARGB one; its lines go by its name.
        program = next((k[len("canvas bitmap ("):-1] for k, v in info.items()
                        if k.startswith("canvas bitmap (") and v == "32bppARGB"), "?")
        allocations = info.get(f"allocations in 1000 moves, {program} (program code)", "?")
        if move:
            part = f"{label} move median {move[1]:.1f} us (budget 1 ms: {verdict(move[1] <= MOVE_BUDGET_US)}"
            if invalidate:
                part += f"; InvalidateRect alone {invalidate[1]:.1f} us"
            parts.append(part + ")")
        if move and premultiplied:
            parts.append(f"{label} move on a 32bppPARGB canvas / on the program's 32bppARGB one"
                         f" {premultiplied[1] / move[1]:.0f}x")
        parts.append(f"{label} program allocations per 1000 moves {allocations}")
    print()
    sizes = ", ".join(f"{size}x{size}" for size in SIZES)
    wine_sizes = "; ".join(f"{label}: " + ", ".join(f"{key} {info.get(key, '?')}" for key in SIZE_KEYS)
                           for label, _, info in runs)
    print(f"Sizes: raster surfaces {sizes}; under Wine, {wine_sizes}")
    print("Summary: " + "; ".join(parts))


if __name__ == "__main__":
    main()
