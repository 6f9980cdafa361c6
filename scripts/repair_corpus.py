#!/usr/bin/env python3
"""Builds the repair benchmark's corpus: pictures that are not fair puzzles,
for scripts/bench-repair.sh to repair (scripts/repair-corpus.sh builds the
programs it needs and calls it).

    repair_corpus.py --corpus DIR --mirrors DIR --check VELMORA-CHECK
                     --solutions CLUESOLUTIONS [--work DIR] [--time-limit S]

DIR/collections/notunique   the published puzzles of public collections
                            whose clues have more than one solution, as
                            1-bit pictures: the designer's goal picture where
                            the file has one, else the first solution found
DIR/collections/variants    variants of the designers' pictures (published
                            puzzles, unique or not) that are not unique:
                            NAME-half (half the size, a cell filled where 2
                            or more of its 2 x 2 block are), NAME-negative
                            (filled and empty swapped), NAME-noise (about 1
                            cell in 50 flipped, a fixed seed), NAME-dilate
                            (every filled cell's 4 neighbours filled too)
DIR/generated               scripts/make_repair_drawings.py's pictures
                            (solid, thin and thick line drawings, thresholded
                            photos, grey and colour pictures), 20 to 200 a
                            side, those not unique
DIR/manifest.tsv            one line per picture: path, kind, width, height,
                            bits per pixel, verdict when the corpus was made,
                            source, licence
DIR/README.txt              the folders, the sources and their licences

Pictures are at most 99 x 99 cells in the collections. A picture is kept
when velmora-check says it is NOT unique, or cannot decide it within the
time limit (left for the repair to settle); unique ones are left out.

The collections are read from snapshots of public GitHub repositories (bare
git folders, OWNER+NAME/repo under --mirrors, as the fetch tool leaves them;
a `git clone --mirror` of the same repository into OWNER+NAME/repo works the
same). Nothing of them is copied into velmora's repository; the corpus
folder lies outside it. Sources:

  mikix/nonogram-db (https://github.com/mikix/nonogram-db): db/**/*.non,
    Steve Simpson's .non format with a `goal` line (the picture) in most;
    CC BY 3.0 for the collection, each folder's README and each file's
    `license` line say the licence of its puzzles (CC BY 3.0, CC BY-SA,
    GPL of the program they came with)
  pierre-dejoue/picross-solver (https://github.com/pierre-dejoue/picross-solver):
    inputs/**/*.non (webpbn survey puzzles, nonograms.org, jwilk, qnonograms),
    inputs/*.txt and inputs/picross_ds/*.txt (its own format: GRID, ROWS,
    COLUMNS, one [ runs ] per line), inputs/raw/*.pbm (pictures); MIT for
    the repository, the puzzles the copyright of their designers (its
    inputs/webpbn/README lists which survey puzzles may be redistributed)
  gkikola/nonny (https://github.com/gkikola/nonny): data/puzzles/**/*.non,
    the puzzles of the Nonny game (.non with `goal` lines); GPL-3.0
  danioellay/gramcracker (https://github.com/danioellay/gramcracker):
    nonograms/survey_by_numbers_dataset/*.txt and nonograms/example_*.txt,
    Kyle Keen's format (rows, a blank line, columns); no licence stated, the
    survey puzzles the copyright of their designers (webpbn.com/survey)
  KDE/picmi (https://github.com/KDE/picmi): levels/*.xml, the boards of the
    Picmi game's level packs, each drawn as <row> lines of 1 and - or as an
    XPM picture beside the pack (levels/default/*.xpm); GPL-2.0-or-later
  racket/games (https://github.com/racket/games): paint-by-numbers/problems/*,
    the puzzle sets of Racket's Paint By Numbers game (Shoichiro Hattori's
    puzzles, and the Kajitani site's from contributors who allowed them to be
    redistributed), Racket data: (make-problem NAME COLUMNS ROWS SOLUTION),
    the solution rows of x and space where the game's solver settled them;
    Apache-2.0 or MIT for the repository, the puzzles their designers'
    copyright
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmp  # noqa: E402
from bench_peers import runs_of  # noqa: E402

MAX_SIDE = 99
PALETTE = (0xFFFFFF, 0x000000)

SOURCES = [
    # (repository, path pattern, format, licence)
    ("mikix/nonogram-db", r"db/.*\.non$", "non", "CC-BY-3.0 collection; per-file license line"),
    ("pierre-dejoue/picross-solver", r"inputs/.*\.non$", "non", "MIT repository; puzzles (c) their designers"),
    ("pierre-dejoue/picross-solver", r"inputs/(picross_ds/)?[^/]*\.txt$", "brackets",
     "MIT repository; puzzles (c) their designers"),
    ("pierre-dejoue/picross-solver", r"inputs/raw/.*\.pbm$", "pbm", "MIT repository; pictures (c) their makers"),
    ("gkikola/nonny", r"data/puzzles/.*\.non$", "non", "GPL-3.0 (the game's puzzles)"),
    ("danioellay/gramcracker", r"nonograms/(survey_by_numbers_dataset/[^/]*|example_[^/]*)\.txt$", "keen",
     "no licence stated; survey puzzles (c) their designers"),
    ("KDE/picmi", r"levels/[^/]*\.xml$", "picmi", "GPL-2.0-or-later (the game's level packs)"),
    ("racket/games", r"paint-by-numbers/problems/(?!directory$)[^/]*$", "racket",
     "Apache-2.0 or MIT repository; puzzles (c) Shoichiro Hattori and the Kajitani site's contributors"),
]


# Reading the snapshots.


def git_dir(mirrors, repository):
    return os.path.join(mirrors, repository.replace("/", "+"), "repo")


def list_files(mirrors, repository):
    output = subprocess.run(["git", "--git-dir", git_dir(mirrors, repository), "ls-tree", "-r", "--name-only", "HEAD"],
                            capture_output=True, text=True, check=True).stdout
    return output.split("\n")


def read_blob(mirrors, repository, path):
    return subprocess.run(["git", "--git-dir", git_dir(mirrors, repository), "show", "HEAD:" + path],
                          capture_output=True, check=True).stdout


def commit_of(mirrors, repository):
    return subprocess.run(["git", "--git-dir", git_dir(mirrors, repository), "rev-parse", "HEAD"],
                          capture_output=True, text=True, check=True).stdout.strip()


# Puzzles as clues (lists of runs) or as pictures (lists of 0/1 rows).


def clues_of(rows):
    columns = [[row[x] for row in rows] for x in range(len(rows[0]))]
    return [runs_of(list(row)) for row in rows], [runs_of(list(column)) for column in columns]


def non_text(rows_clues, columns_clues):
    text = "width %d\nheight %d\n\nrows\n" % (len(columns_clues), len(rows_clues))
    text += "".join((",".join(map(str, runs)) or "0") + "\n" for runs in rows_clues)
    text += "\ncolumns\n"
    text += "".join((",".join(map(str, runs)) or "0") + "\n" for runs in columns_clues)
    return text


def numbers(line):
    return [int(word) for word in re.findall(r"\d+", line) if int(word) > 0]


def parse_non(text):
    """(non text, goal rows or None); None when the puzzle has colours."""
    if re.search(r"^\s*color\s", text, re.M):
        return None
    width = height = None
    goal = None
    for line in text.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "width":
            width = int(words[1])
        elif len(words) == 2 and words[0] == "height":
            height = int(words[1])
        elif words and words[0] == "goal":
            goal = "".join(words[1:]).strip('"')
    if re.search(r"^\s*(rows|columns)\s*$", text, re.M) is None or not width or not height:
        return None
    rows = None
    if goal and width and height and len(goal) == width * height:
        rows = [[0 if goal[y * width + x] == "0" else 1 for x in range(width)] for y in range(height)]
    return text, rows


def parse_brackets(text):
    """Every GRID of picross-solver's text format: [(name, non text)]."""
    grids, name, section, rows, columns = [], None, None, [], []

    def close():
        if name is not None and rows and columns:
            grids.append((name, non_text(rows, columns)))

    for line in text.splitlines():
        line = line.strip()
        if line.startswith("GRID"):
            close()
            name, section, rows, columns = line[4:].strip() or "grid", None, [], []
        elif line == "ROWS":
            section = rows
        elif line == "COLUMNS":
            section = columns
        elif line.startswith("[") and section is not None:
            section.append(numbers(line))
    close()
    return grids


def parse_keen(text):
    sections, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(numbers(line))
        elif current:
            sections.append(current)
            current = []
    if current:
        sections.append(current)
    if len(sections) != 2:
        return None
    return non_text(sections[0], sections[1])


def parse_pbm(data):
    """A P4 or P1 picture as 0/1 rows (1 black)."""
    tokens, position = [], 0
    while len(tokens) < 3:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        tokens.append(data[start:position])
    magic, width, height = tokens[0], int(tokens[1]), int(tokens[2])
    if magic == b"P4":
        body = data[position + 1:]
        stride = (width + 7) // 8
        return [[(body[y * stride + x // 8] >> (7 - x % 8)) & 1 for x in range(width)] for y in range(height)]
    bits = [int(c) for c in data[position:].decode() if c in "01"]
    return [bits[y * width:(y + 1) * width] for y in range(height)]


def parse_xpm(text):
    """An XPM picture as 0/1 rows: a pixel of the colour None or white is
    empty, any other colour filled."""
    strings = re.findall(r'"([^"]*)"', text)
    width, height, colours, per_pixel = map(int, strings[0].split()[:4])
    filled = {}
    for entry in strings[1:1 + colours]:
        value = entry[per_pixel:].split()[-1].lower()
        filled[entry[:per_pixel]] = 0 if value in ("none", "white", "#ffffff") else 1
    return [[filled[line[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)]
            for line in strings[1 + colours:1 + colours + height]]


def parse_picmi(text, folder, read_text):
    """Every board of a Picmi level pack: [(name, picture rows)]. A board
    is drawn in <row> lines (1 filled) or names an XPM file beside the pack,
    read with `read_text(path)`."""
    boards = []
    for board in ElementTree.fromstring(text).iter("board"):
        picture = board.find("xpm")
        if picture is not None:
            rows = parse_xpm(read_text(folder + picture.text.strip()))
        else:
            rows = [[1 if c == "1" else 0 for c in row.text.strip()] for row in board.findall("row")]
        boards.append((board.get("name", "board"), rows))
    return boards


def racket_data(text):
    """Racket's written data as nested lists: strings as ("str", text),
    other atoms as they are written."""
    tokens = re.findall(r'\(|\)|"(?:[^"\\]|\\.)*"|[^\s()]+', text)
    stack = [[]]
    for token in tokens:
        if token == "(":
            stack.append([])
        elif token == ")":
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(("str", token[1:-1].replace('\\"', '"')) if token.startswith('"') else token)
    return stack[0]


def make_problems(tree):
    """The (make-problem ...) forms anywhere in `tree`."""
    if isinstance(tree, list):
        if tree and tree[0] == "make-problem":
            yield tree
        else:
            for branch in tree:
                yield from make_problems(branch)


def parse_racket(text):
    """Every puzzle of a Paint By Numbers problem set: [(name, non text,
    goal rows or None)]. The solution is the goal where the game's solver
    settled every cell (x filled, space empty); the clues decide otherwise."""
    puzzles = []
    for problem in make_problems(racket_data(text)):
        name, columns, rows, solution = problem[1][1], problem[2][1], problem[3][1], problem[4]
        columns = [[int(v) for v in clue] for clue in columns]
        rows = [[int(v) for v in clue] for clue in rows]
        goal = None
        if isinstance(solution, list) and isinstance(solution[1], list):
            lines = [line[1] for line in solution[1]]
            if all(set(line) <= {"x", " "} for line in lines):
                goal = [[1 if c == "x" else 0 for c in line] for line in lines]
        puzzles.append((name, non_text(rows, columns), goal))
    return puzzles


# Variants of a picture.


def half(rows):
    height, width = len(rows) // 2, len(rows[0]) // 2
    return [[1 if rows[2 * y][2 * x] + rows[2 * y][2 * x + 1] + rows[2 * y + 1][2 * x] + rows[2 * y + 1][2 * x + 1] >= 2
             else 0 for x in range(width)] for y in range(height)]


def negative(rows):
    return [[1 - v for v in row] for row in rows]


def noise(rows, seed):
    rng = random.Random(seed)
    out = [list(row) for row in rows]
    cells = len(rows) * len(rows[0])
    for _ in range(max(1, cells // 50)):
        y, x = rng.randrange(len(rows)), rng.randrange(len(rows[0]))
        out[y][x] = 1 - out[y][x]
    return out


def dilate(rows):
    height, width = len(rows), len(rows[0])

    def near(y, x):
        return any(0 <= y + dy < height and 0 <= x + dx < width and rows[y + dy][x + dx]
                   for dy, dx in ((0, 0), (0, 1), (1, 0), (0, -1), (-1, 0)))

    return [[1 if near(y, x) else 0 for x in range(width)] for y in range(height)]


def variants(name, rows):
    out = []
    if len(rows) >= 10 and len(rows[0]) >= 10:
        out.append((name + "-half", "variant-half", half(rows)))
    out.append((name + "-negative", "variant-negative", negative(rows)))
    out.append((name + "-noise", "variant-noise", noise(rows, sum(map(ord, name)))))
    out.append((name + "-dilate", "variant-dilate", dilate(rows)))
    return out


def fits(rows):
    return rows and 5 <= len(rows) <= MAX_SIDE and 5 <= len(rows[0]) <= MAX_SIDE and any(any(row) for row in rows)


# velmora's verdicts.


def solve_clues(solutions, non_path, limit):
    """(verdict, first solution rows or None) of a clue file."""
    result = subprocess.run([solutions, "--time-limit", str(limit), non_path], capture_output=True, text=True)
    verdict, rows, reading = "error", [], False
    for line in result.stdout.splitlines():
        if line.startswith("verdict "):
            verdict = line.split()[1]
        elif line == "first":
            reading = True
        elif line == "second":
            reading = False
        elif reading:
            rows.append([1 if c == "#" else 0 for c in line])
    return verdict, rows or None


def check_pictures(check, paths, limit):
    """velmora-check's verdict of each picture: unique, not-unique,
    undecided or error, checked one after another in one run."""
    verdicts = {}
    for start in range(0, len(paths), 200):
        batch = paths[start:start + 200]
        result = subprocess.run([check, "-j", "1", "--time-limit", str(limit), "--either-time", "0", "--"] + batch,
                                capture_output=True, text=True)
        for line in result.stdout.splitlines():
            if line.startswith(" "):
                continue
            for path in batch:
                if line.startswith(path + ": "):
                    verdicts[path] = ("not-unique" if ": NOT unique" in line else "unique" if ": unique" in line
                                      else "undecided" if ": undecided" in line else "error")
    return [verdicts.get(path, "error") for path in paths]


# The corpus.


def safe(name):
    return re.sub(r"[^A-Za-z0-9_.-]+", "-", name).strip("-").lower()


def named(stem, puzzles):
    """Names a file's puzzles: the file's stem when it holds one, else the
    stem and each puzzle's own name."""
    return [(stem if len(puzzles) == 1 else stem + "-" + safe(name),) + tuple(rest) for name, *rest in puzzles]


def pictures_of(form, data, path, read_text):
    """The puzzles of a file that are drawn as pictures: [(name, rows)]."""
    if form == "pbm":
        return [(None, parse_pbm(data))]
    return parse_picmi(data.decode("utf-8", "replace"), os.path.dirname(path) + "/", read_text)


def clue_puzzles_of(form, text):
    """The puzzles of a file given by their clues: [(name, non text, goal
    rows or None)]."""
    if form == "non":
        parsed = parse_non(text)
        return [(None, parsed[0], parsed[1])] if parsed else []
    if form == "keen":
        parsed = parse_keen(text)
        return [(None, parsed, None)] if parsed else []
    if form == "racket":
        return parse_racket(text)
    return [(name, non, None) for name, non in parse_brackets(text)]


def unused(name, taken):
    """`name`, or with a number after it when a puzzle already has it
    (two of a pack's boards may share a title)."""
    candidate, number = name, 1
    while candidate in taken:
        number += 1
        candidate = "%s-%d" % (name, number)
    taken.add(candidate)
    return candidate


def gather(options, work):
    """Every puzzle of the sources: [(name, source, licence, non path or
    None, picture rows or None)]."""
    found, seen, taken = [], set(), set()
    for repository, pattern, form, licence in SOURCES:
        short = repository.split("/")[1]

        def read_text(path, repository=repository):
            return read_blob(options.mirrors, repository, path).decode("utf-8", "replace")

        for path in list_files(options.mirrors, repository):
            if not re.match(pattern, path):
                continue
            data = read_blob(options.mirrors, repository, path)
            stem = safe(short + "-" + os.path.splitext(path.split("/", 1)[1] if "/" in path else path)[0]
                        .replace("/", "-"))
            source = "%s:%s" % (repository, path)
            if form in ("pbm", "picmi"):
                for name, rows in named(stem, pictures_of(form, data, path, read_text)):
                    found.append((unused(name, taken), source, licence, None, rows))
                continue
            for name, non, goal in named(stem, clue_puzzles_of(form, data.decode("utf-8", "replace"))):
                key = " ".join(line.strip() for line in non.splitlines()
                               if re.match(r"^[\d, ]+$", line.strip()) or line.strip() in ("rows", "columns"))
                if key in seen:
                    continue
                seen.add(key)
                name = unused(name, taken)
                non_path = os.path.join(work, "clues", name + ".non")
                with open(non_path, "w") as out:
                    out.write(non)
                found.append((name, source, licence, non_path, goal))
    return found


def write_picture(path, rows):
    with open(path, "wb") as out:
        out.write(bmp.picture(1, rows, PALETTE))


def build_collections(options, work, manifest, log):
    notunique = os.path.join(options.stage, "collections", "notunique")
    variant_folder = os.path.join(options.stage, "collections", "variants")
    os.makedirs(notunique, exist_ok=True)
    os.makedirs(variant_folder, exist_ok=True)
    candidates = []  # (path, kind, source, licence, rows)
    for name, source, licence, non_path, rows in gather(options, work):
        verdict = "picture"
        if non_path is not None:
            verdict, first = solve_clues(options.solutions, non_path, options.clue_time_limit)
            if verdict in ("error", "no-solution", "undecided") or (rows is None and first is None):
                log.append("%s (%s): %s, left out" % (name, source, verdict))
                continue
            if rows is None or clues_of(rows) != clues_of(first):
                rows = first
        size = "%dx%d" % (len(rows[0]), len(rows))
        if verdict in ("not-unique", "picture") and fits(rows):
            candidates.append((os.path.join(notunique, name + ".bmp"), "collection", source, licence, rows))
        elif not fits(rows):
            log.append("%s (%s): %s, %s, outside 5 to %d a side: only its variants that fit are tried" %
                       (name, source, verdict, size, MAX_SIDE))
        for variant, kind, variant_rows in variants(name, rows):
            if fits(variant_rows):
                candidates.append((os.path.join(variant_folder, variant + ".bmp"), kind, source, licence,
                                   variant_rows))
    for path, _, _, _, rows in candidates:
        write_picture(path, rows)
    keep_not_unique(options, candidates, manifest, log)


def keep_not_unique(options, candidates, manifest, log):
    """Checks the written candidates; removes the unique ones and lists the
    rest in the manifest."""
    verdicts = check_pictures(options.check, [c[0] for c in candidates], options.time_limit)
    for (path, kind, source, licence, rows), verdict in zip(candidates, verdicts):
        if verdict in ("not-unique", "undecided"):
            manifest.append((os.path.relpath(path, options.stage), kind, len(rows[0]), len(rows), 1, verdict, source,
                             licence))
        else:
            os.remove(path)
            if verdict != "unique":
                log.append("%s: %s, left out" % (os.path.relpath(path, options.stage), verdict))


def bmp_size(path):
    with open(path, "rb") as picture:
        header = picture.read(30)
    width = int.from_bytes(header[18:22], "little", signed=True)
    height = int.from_bytes(header[22:26], "little", signed=True)
    return width, abs(height), int.from_bytes(header[28:30], "little")


def build_generated(options, manifest, log):
    folder = os.path.join(options.stage, "generated")
    os.makedirs(folder, exist_ok=True)
    generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_repair_drawings.py")
    subprocess.run([sys.executable, generator, folder, "--count", str(options.count)], check=True)
    paths = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".bmp"))
    verdicts = check_pictures(options.check, paths, options.time_limit)
    for path, verdict in zip(paths, verdicts):
        if verdict in ("not-unique", "undecided"):
            width, height, bits = bmp_size(path)
            kind = os.path.basename(path).split("-")[0]
            manifest.append((os.path.relpath(path, options.stage), kind, width, height, bits, verdict,
                             "scripts/make_repair_drawings.py", "generated"))
        else:
            os.remove(path)
            log.append("%s: %s, left out" % (os.path.relpath(path, options.stage), verdict))


def replace_file(path, data):
    """Writes `path` whole under a hidden name beside it, then renames it."""
    hidden = os.path.join(os.path.dirname(path), ".%s.new" % os.path.basename(path))
    with open(hidden, "wb") as out:
        out.write(data)
    os.replace(hidden, path)


def install(options, paths):
    """Puts the staged pictures `paths` in the corpus and removes the
    corpus's pictures of the folders rebuilt that are no longer kept."""
    for path in paths:
        target = os.path.join(options.corpus, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(os.path.join(options.stage, path), "rb") as picture:
            replace_file(target, picture.read())
    kept = set(paths)
    for folder in ("collections", "generated"):
        if options.only not in (None, folder):
            continue
        for parent, _, names in os.walk(os.path.join(options.corpus, folder)):
            for name in names:
                path = os.path.relpath(os.path.join(parent, name), options.corpus)
                if path not in kept:
                    os.remove(os.path.join(options.corpus, path))


def earlier_log(options):
    """With --only: what the README says was left out of the other folders."""
    readme = os.path.join(options.corpus, "README.txt")
    if options.only is None or not os.path.exists(readme):
        return []
    with open(readme) as text:
        lines = [line.strip() for line in text.read().split("Left out while building:\n", 1)[-1].splitlines()]
    keep_generated = options.only == "collections"
    return [line for line in lines if line and line.startswith("generated/") == keep_generated]


def write_readme(options, manifest, log):
    counts = {}
    for row in manifest:
        folder = os.path.dirname(row[0])
        counts[folder] = counts.get(folder, 0) + 1
    commits = "".join("  %s at %s\n" % (repository, commit_of(options.mirrors, repository))
                      for repository in sorted({s[0] for s in SOURCES}))
    doc = __doc__.split("DIR/collections/notunique", 1)[1]
    text = ("The repair benchmark's corpus: pictures that are not fair puzzles (NOT unique, or\n"
            "not decided within %d s), made by velmora's scripts/repair-corpus.sh; measured by\n"
            "scripts/bench-repair.sh, which repairs copies and never writes here.\n\n"
            "Folders (pictures):\n%s\n"
            "manifest.tsv: path, kind, width, height, bits per pixel, verdict, source, licence.\n"
            "baseline-*.tsv (when there): results of scripts/bench-repair.sh --results, to give\n"
            "its --compare.\n\n"
            "DIR/collections/notunique%s\n"
            "Snapshots read:\n%s\nLeft out while building:\n%s"
            % (options.time_limit, "".join("  %s/ (%d)\n" % (f, n) for f, n in sorted(counts.items())), doc, commits,
               "".join("  %s\n" % line for line in log)))
    replace_file(os.path.join(options.corpus, "README.txt"), text.encode())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--mirrors", required=True)
    parser.add_argument("--check", required=True, help="velmora-check")
    parser.add_argument("--solutions", required=True, help="bench/ClueSolutions")
    parser.add_argument("--work", default="build/repair-corpus")
    parser.add_argument("--time-limit", type=float, default=10, help="for the verdict on each picture")
    parser.add_argument("--clue-time-limit", type=float, default=60, help="for solving each published puzzle")
    parser.add_argument("--count", type=int, default=6, help="generated pictures of each kind and size")
    parser.add_argument("--only", choices=("collections", "generated"))
    options = parser.parse_args()
    # The pictures are made and checked in a staging folder, then put in
    # the corpus file by file, each in one rename: a benchmark running on
    # the corpus meanwhile sees each picture whole, the old or the new.
    options.stage = os.path.join(options.work, "stage")
    shutil.rmtree(options.stage, ignore_errors=True)
    os.makedirs(os.path.join(options.work, "clues"), exist_ok=True)
    manifest, log = [], []
    if options.only in (None, "collections"):
        build_collections(options, options.work, manifest, log)
    if options.only in (None, "generated"):
        build_generated(options, manifest, log)
    manifest_path = os.path.join(options.corpus, "manifest.tsv")
    if options.only is not None and os.path.exists(manifest_path):
        other = "generated" if options.only == "collections" else "collections"
        with open(manifest_path) as old:
            manifest += [tuple(line.rstrip("\n").split("\t")) for line in old.readlines()[1:]
                         if line.startswith(other + "/")]
    log += earlier_log(options)
    manifest.sort()
    install(options, [row[0] for row in manifest if options.only in (None, row[0].split("/")[0])])
    text = "path\tkind\twidth\theight\tbits\tverdict\tsource\tlicence\n"
    text += "".join("\t".join(map(str, row)) + "\n" for row in manifest)
    replace_file(manifest_path, text.encode())
    write_readme(options, manifest, log)
    print("%d pictures in %s" % (len(manifest), options.corpus))


if __name__ == "__main__":
    main()
