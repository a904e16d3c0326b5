"""Prints benchmark rows (figure, value, unit separated by tabs) as a table."""
import sys

rows = [line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]
rows = [(r + ["", "", ""])[:3] for r in rows]
width = max([len("figure")] + [len(r[0]) for r in rows])
vwidth = max([len("value")] + [len(r[1]) for r in rows])
print(f"| {'figure'.ljust(width)} | {'value'.rjust(vwidth)} | unit |")
print(f"|{'-' * (width + 2)}|{'-' * (vwidth + 2)}|------|")
for name, value, unit in rows:
    print(f"| {name.ljust(width)} | {value.rjust(vwidth)} | {unit} |")
