"""Prints benchmark rows (figure, value, unit separated by tabs) as a table. Rows whose figure is
"#" are notes, printed under the table. With a baseline file of rows (an earlier run) as the
argument, the table shows that run's value as "before" beside this run's as "after"."""
import sys


def read_rows(lines):
    rows = [line.rstrip("\n").split("\t") for line in lines if line.strip()]
    return [(r + ["", "", ""])[:3] for r in rows]


def print_table(header, rows):
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(header)]
    cells = lambda r: " | ".join(c.rjust(w) if 0 < i < len(r) - 1 else c.ljust(w)
                                 for i, (c, w) in enumerate(zip(r, widths)))
    print(f"| {cells(header)} |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(f"| {cells(r)} |")


def main():
    rows = read_rows(sys.stdin)
    figures = [r for r in rows if r[0] != "#"]
    notes = [r[1] for r in rows if r[0] == "#"]
    if len(sys.argv) > 1:
        with open(sys.argv[1], encoding="utf-8") as f:
            baseline = read_rows(f)
        before = {r[0]: r for r in baseline if r[0] != "#"}
        notes = [f"before: {r[1]}" for r in baseline if r[0] == "#"] + [f"after: {n}" for n in notes]
        table = [(name, before.get(name, ("", "-", ""))[1], value, unit)
                 for name, value, unit in figures]
        table += [(name, value, "-", unit) for name, (_, value, unit) in before.items()
                  if name not in {r[0] for r in figures}]
        print_table(("figure", "before", "after", "unit"), table)
    else:
        print_table(("figure", "value", "unit"), figures)
    for text in notes:
        print(text)


if __name__ == "__main__":
    main()
