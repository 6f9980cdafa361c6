#!/usr/bin/env python3
"""The Windows tests of velmora, run under Wine.

scripts/test-windows.sh builds velmora twice (Linux and Windows, both with
tests/wine/CMakeLists.txt), makes a private Wine prefix with code page 932 and
then runs this script:

    run_wine_tests.py --linux-build DIR --windows-build DIR --repo DIR
                      --work DIR [--table FILE]

The test data comes from the repository (tests/data): the BMP suite with
Windows' results, the settings-reader cases and the malformed pictures.

Five groups of checks, each a table of cases:

  build         velmora.exe is a GUI program that imports only system DLLs
                and carries its icon, version information and manifest.
  platform      velmora_win32_test.exe: the platform side's own checks.
  run           velmora.exe as a user starts it, through a command line given
                exactly; what it shows, what it reads and what it leaves.
  check         velmora-check.exe, a console program: the same output and
                exit status as the Linux build on pictures and clue files.
  differential  every BMP file of the suite, the examples, the malformed
                pictures of tests/data/bmp/bad and a few damaged files,
                through the Linux build and through the
                Windows build: the loaded grid pixel for pixel, then the page.

What a run shows is read from Wine's relay channel, limited to MessageBoxW,
GetPrivateProfileStringA and LoadImageW: the message text, caption and flags
exactly as velmora.exe passed them to user32, from the very program users
get. Without a display Wine's message boxes return at once.

The last line is "N passed, N failed"; the exit status is 0 only when nothing
failed.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import bmp  # noqa: E402  (the scripts' BMP writer)

NO_FILE_MESSAGE = "ファイルをドラッグしてください"
UNREADABLE_MESSAGE = "BMPファイルが正しく読みこめません"
CAPTION = "velmora"
MB_OK = 0x0
MB_ICONERROR = 0x10
CANNOT_CREATE_PAGE = "ページファイルを作れません (cannot create the page file)"
PAGE_IS_PICTURE = "ページのパスが画像ファイルそのものです (the page path names the picture itself)"
SETTINGS_KEYS = ["SplitRowChar", "SplitColChar", "EmptyColor", "FillColor", "CellSize", "BorderStyle"]
SETTINGS_DEFAULTS = [" ", "<BR>", "#FFFFFF", "#000000", "14", "border=1"]

# The DLLs velmora.exe may import: all of them part of every Windows system.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL: " + what, flush=True)
        return ok


# --- Pictures ---------------------------------------------------------------------


# The worked example: 2 × 3, cells filled / empty, empty / empty, filled / filled.
WORKED_EXAMPLE = bmp.picture24(2, 3, [0x000000, 0xFFFFFF, 0xFFFFFF, 0xF0F0F0, 0x202020, 0x808080])


def page_lines(page):
    return page.split(b"\r\n")[:-1]


# --- Wine ---------------------------------------------------------------------------


def win_path(path):
    """The Windows name of a Linux path: Wine's drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# The status recorded for a Windows program that did not end within its
# time limit (a guard against a hang, not a measure of speed).
HUNG = -1000

# The calls whose arguments the relay channel shows; everything else stays
# out of it, which keeps it small.
RELAYED_CALLS = "MessageBoxW;GetPrivateProfileStringA;LoadImageW"


def limit_relay_channel():
    run = run_wine(["reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
                    "/d", RELAYED_CALLS, "/f"])
    return run.returncode == 0


def wine_env(relay):
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all,trace+relay" if relay else "-all"
    return env


def run_wine(arguments, relay=False, cwd=None, timeout=120):
    """Runs a Windows program and waits for it to end. Its output goes
    through files, not pipes: Wine's own background processes (services,
    explorer) may inherit the handles and outlive the program, and a pipe
    would stay open until they end."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            status = subprocess.run(["wine"] + arguments, env=wine_env(relay), cwd=cwd, stdout=out, stderr=err,
                                    stdin=subprocess.DEVNULL, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            status = HUNG  # a program that never ends fails whatever check reads its status
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(arguments, status, out.read(), err.read())


def decode_debugstr(text, i, wide):
    """Reads a Wine debug text starting at the quote at text[i]; returns
    (value, index after it, truncated). Wide texts escape other characters as
    \\XXXX, ANSI texts their bytes as \\xHH (here code page 932)."""
    assert text[i] == '"'
    i += 1
    units = []
    while i < len(text):
        c = text[i]
        if c == '"':
            truncated = text.startswith("...", i + 1)
            value = "".join(units) if wide else bytes(units).decode("cp932", "replace")
            return value, i + (4 if truncated else 1), truncated
        if c == "\\":
            n = text[i + 1]
            if n in 'nrt"\\':
                unit = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}[n]
                units.append(unit if wide else ord(unit))
                i += 2
            elif wide:
                units.append(chr(int(text[i + 1:i + 5], 16)))
                i += 5
            else:
                units.append(int(text[i + 2:i + 4], 16))
                i += 4
        else:
            units.append(c if wide else ord(c))
            i += 1
    raise ValueError("unterminated text in relay line")


def relay_calls(stderr, function):
    """The arguments of every relayed call of `function`: texts for the
    L"..." and "..." arguments, integers for the others."""
    calls = []
    pattern = re.compile(r"^[0-9a-f]+:Call [\w.]+\." + re.escape(function) + r"\(")
    for line in stderr.splitlines():
        m = pattern.match(line)
        if not m:
            continue
        args, i, rest = [], m.end(), line
        while i < len(rest) and rest[i] != ")":
            j = i
            while rest[j] not in ",)" and rest[j] != " ":
                j += 1
            value = rest[i:j]
            if rest[j] == " ":  # a pointer followed by its text
                j += 1
                wide = rest[j] == "L"
                if wide:
                    j += 1
                text, j, truncated = decode_debugstr(rest, j, wide)
                args.append(text + ("..." if truncated else ""))
            else:
                args.append(int(value, 16) if value else 0)
            i = j + 1 if j < len(rest) and rest[j] == "," else j
        calls.append(args)
    return calls


# --- Build checks -------------------------------------------------------------------


def test_build(results, exe):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True, text=True).stdout
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
    results.check(dlls and dlls <= SYSTEM_DLLS, "velmora.exe imports only system DLLs, not %s" % sorted(dlls - SYSTEM_DLLS))
    results.check(re.search(r"Subsystem\s+00000002", dump) is not None, "velmora.exe is a Windows GUI program")
    # The type level of the resource tree: entries indented by three blanks.
    types = {int(t, 16) for t in re.findall(r"^[0-9a-f]+ {3}Entry: ID: 0x([0-9a-f]+)", dump, re.M)}
    for kind, name in [(3, "icon"), (14, "icon group"), (16, "version information"), (24, "manifest")]:
        results.check(kind in types, "velmora.exe carries its %s (resource type %d)" % (name, kind))


# --- velmora-check.exe -------------------------------------------------------------------


def check_files(folder):
    """Puzzles for velmora-check: pictures and clue files, good and bad, one
    with a Japanese name (its argument reaches the program as UTF-16)."""
    plus = [0xFFFFFF if c == "." else 0 for c in "..#....#..#####..#....#.."]
    twofold = [0, 0xFFFFFF, 0xFFFFFF, 0]
    files = {
        "plus.bmp": bmp.picture24(5, 5, plus),
        "twofold.bmp": bmp.picture24(2, 2, twofold),
        "broken.bmp": b"BM not a picture",
        "scattered.non": b"width 5\nheight 5\nrows\n1\n1\n0\n1\n1\ncolumns\n1\n1\n0\n1\n1\n",
        "\u732b.non": b"width 2\r\nheight 1\r\nrows\r\n2\r\ncolumns\r\n1\r\n1\r\n",
        "bad.non": b"width 2\nheight 2\nrows\n1\n3\ncolumns\n1\n1\n",
        "p.xml": b'<puzzle><clues type="columns"><line><count>1</count></line><line/></clues>'
                 b'<clues type="rows"><line><count>1</count></line></clues></puzzle>\n',
        # A UTF-8 byte order mark, a grid without a cell, clues without a
        # solution, and runs that do not fit named by their line.
        "bom.non": b"\xef\xbb\xbfwidth 1\r\nheight 1\r\nrows\r\n1\r\ncolumns\r\n1\r\n",
        "empty.non": b"width 0\nheight 0\nrows\ncolumns\n",
        "contradict.non": b"width 2\nheight 1\nrows\n2\ncolumns\n1\n0\n",
        "wide.xml": b'<puzzle>\n<clues type="columns"><line/><line/></clues>\n<clues type="rows">\n'
                    b'<line><count>2</count><count>1</count></line>\n</clues></puzzle>\n',
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    # A folder and a missing file: refused with a reason, by name.
    os.makedirs(os.path.join(folder, "folder.non"), exist_ok=True)
    return list(files) + ["folder.non", "missing.non", "missing.bmp"]


def test_check(results, linux_build, windows_build, work):
    exe = os.path.join(windows_build, "velmora", "velmora-check.exe")
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True, text=True).stdout
    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
    results.check(dlls and dlls <= SYSTEM_DLLS,
                  "velmora-check.exe imports only system DLLs, not %s" % sorted(dlls - SYSTEM_DLLS))
    results.check(re.search(r"Subsystem\s+00000003", dump) is not None, "velmora-check.exe is a console program")
    folder = os.path.join(work, "check")
    os.makedirs(folder, exist_ok=True)
    names = check_files(folder)
    # The batch checked two at a time (threads, on Windows the MinGW-w64
    # posix thread model) prints what one at a time does; and what the same
    # picture given twice with --non writes is written in turn.
    runs = [names, ["-j", "1"] + names, ["-j", "2"] + names,
            ["-j", "2", "--either-time", "0", "--non", "p.xml", "twofold.bmp", "twofold.bmp", "p.xml"],
            ["--either-time", "0", "--non", "p.xml", "twofold.bmp"], ["--help"], ["--version"],
            ["--time-limit", "0"], ["-j", "0", "plus.bmp"]]
    for arguments in runs:
        what = "velmora-check " + " ".join(arguments)
        linux = subprocess.run([os.path.join(linux_build, "velmora", "velmora-check")] + arguments, cwd=folder,
                               capture_output=True)
        windows = run_wine([exe] + arguments, cwd=folder)
        results.check(windows.returncode == linux.returncode,
                      "%s: exits with %d on Windows, %d on Linux" % (what, windows.returncode, linux.returncode))
        # The console's line ends are CR LF on Windows.
        results.check(windows.stdout.replace(b"\r\n", b"\n") == linux.stdout,
                      "%s: the output differs:\n%s\n--- Linux:\n%s" % (what, windows.stdout.decode(errors="replace"),
                                                                      linux.stdout.decode(errors="replace")))
        # Both sides name the files that cannot be checked, in the same order.
        windows_errors = [line.split(":")[1] for line in windows.stderr.decode(errors="replace").splitlines()
                          if line.startswith("velmora-check:")]
        linux_errors = [line.split(":")[1] for line in linux.stderr.decode(errors="replace").splitlines()
                        if line.startswith("velmora-check:")]
        results.check(windows_errors == linux_errors,
                      "%s: messages about %s on Windows, %s on Linux" % (what, windows_errors, linux_errors))
    with open(os.path.join(folder, "p.non"), "rb") as written:
        results.check(written.read() == b"width 2\nheight 1\n\nrows\n1\n\ncolumns\n1\n0\n",
                      "velmora-check.exe --non writes the .non file of p.xml")


# --- The platform side's own checks -----------------------------------------------------


def test_platform(results, build, data, work):
    scratch = os.path.join(work, "platform")
    os.makedirs(scratch)
    tsv = os.path.join(data, "ini", "ini-cases.tsv")
    arguments = [os.path.join(build, "velmora_win32_test.exe"), win_path(scratch)]
    if os.path.exists(tsv):
        arguments.append(win_path(tsv))
    else:
        results.check(False, "the settings-reader cases are missing: " + tsv)
    run = run_wine(arguments)
    output = run.stdout.decode("utf-8", "replace")
    sys.stdout.write("".join(line + "\n" for line in output.splitlines() if line.startswith("FAIL")))
    m = re.search(r"^(\d+) passed, (\d+) failed", output, re.M)
    if not results.check(m is not None and run.returncode in (0, 1), "velmora_win32_test ran to its end: " + output[-500:]):
        return
    results.passed += int(m.group(1))
    results.failed += int(m.group(2))


# --- Conversion runs ------------------------------------------------------------------


class Run:
    """One start of velmora.exe: the setup, the command line and what must come of it."""

    def __init__(self, name, tail, files=None, attributes=None, cwd="pics", status=0, messages=(),
                 listing=None, page=None, settings=None, reads=None, program_dir="bin", quote_program=True):
        self.name = name
        self.tail = tail            # the command line after the program's name; {pics} etc. are filled in
        self.files = files or {}    # path in the case folder -> bytes, or None for a directory
        self.attributes = attributes or {}  # path -> attrib flags such as "+h"
        self.cwd = cwd
        self.status = status
        self.messages = list(messages)  # (text, flags); a text ending in "..." is a prefix
        self.listing = listing      # the pictures folder afterwards, sorted
        self.page = page            # (path, bytes) or (path, function of the bytes -> problem text or None)
        self.settings = settings    # bytes of velmora.ini beside the program
        self.reads = reads          # "none" or "all": the settings reads
        self.program_dir = program_dir
        self.quote_program = quote_program  # the program's path in double quotes, as Explorer gives it


def worked_example_lines():
    return page_lines(open(GOLDEN_PAGE, "rb").read())


def expect_lines(changes):
    """A page check: the worked example's lines with `changes` (index -> bytes)."""
    def check(page):
        want = worked_example_lines()
        for index, line in changes.items():
            want[index] = line
        got = page_lines(page)
        if got == want:
            return None
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                return "line %d is %r, want %r" % (i + 1, g, w)
        return "%d lines, want %d" % (len(got), len(want))
    return check


GOLDEN_PAGE = None  # set in main


def conversion_runs():
    no_file = [(NO_FILE_MESSAGE, MB_OK)]
    unreadable = [(UNREADABLE_MESSAGE, MB_OK)]
    cat = {"pics/cat.bmp": WORKED_EXAMPLE}
    golden = lambda page: None if page == open(GOLDEN_PAGE, "rb").read() else "not the worked example's page"
    return [
        Run("success writes the worked example's page", "{pics}\\cat.bmp", files=cat,
            listing=["cat.bmp", "cat.html"], page=("pics/cat.html", golden), reads="all"),
        Run("the program's own path unquoted", "{pics}\\cat.bmp", files=cat, listing=["cat.bmp", "cat.html"],
            page=("pics/cat.html", golden), reads="all", quote_program=False),
        Run("no argument", "", files=cat, status=1, messages=no_file, listing=["cat.bmp"], reads="none"),
        Run("only blanks after the program's name", "   ", files=cat, status=1, messages=no_file,
            listing=["cat.bmp"], reads="none"),
        Run("a directory", "{pics}\\folder.bmp", files={"pics/folder.bmp": None}, status=1, messages=no_file,
            listing=["folder.bmp"], reads="none"),
        Run("a missing file", "{pics}\\missing.bmp", files=cat, status=1, messages=no_file, listing=["cat.bmp"],
            reads="none"),
        Run("a hidden file", "{pics}\\hidden.bmp", files={"pics/hidden.bmp": WORKED_EXAMPLE},
            attributes={"pics/hidden.bmp": "+h"}, status=1, messages=no_file, listing=["hidden.bmp"], reads="none"),
        Run("a system file", "{pics}\\system.bmp", files={"pics/system.bmp": WORKED_EXAMPLE},
            attributes={"pics/system.bmp": "+s"}, status=1, messages=no_file, listing=["system.bmp"], reads="none"),
        Run("a dot file, which Wine shows hidden", "{pics}\\.cat.bmp", files={"pics/.cat.bmp": WORKED_EXAMPLE},
            status=1, messages=no_file, listing=[".cat.bmp"], reads="none"),
        Run("a quoted path keeps its quotes and names no file", "\"{pics}\\cat.bmp\"", files=cat, status=1,
            messages=no_file, listing=["cat.bmp"], reads="none"),
        Run("a read-only picture converts", "{pics}\\cat.bmp", files=cat, attributes={"pics/cat.bmp": "+r"},
            listing=["cat.bmp", "cat.html"], page=("pics/cat.html", golden), reads="all"),
        Run("a path with blanks, unquoted", "{pics}\\my  cat pic.bmp",
            files={"pics/my  cat pic.bmp": WORKED_EXAMPLE}, listing=["my  cat pic.bmp", "my  cat pic.html"],
            page=("pics/my  cat pic.html", golden), reads="all"),
        Run("a relative path", "cat.old.bmp", files={"pics/cat.old.bmp": WORKED_EXAMPLE},
            listing=["cat.old.bmp", "cat.old.html"], page=("pics/cat.old.html", golden), reads="all"),
        Run("no dot: .html is added to the name", "noextension", files={"pics/noextension": WORKED_EXAMPLE},
            listing=["noextension", "noextension.html"], page=("pics/noextension.html", golden), reads="all"),
        Run("a dot in a folder name: the page stays beside its picture", "{case}\\my.pics\\cat",
            files={"my.pics/cat": WORKED_EXAMPLE, "my.html": b"an unrelated file"}, listing=[],
            page=("my.pics/cat.html", golden), reads="all"),
        Run("a dot in a folder name, after a drive's colon", "Z:my.pics\\cat", cwd=".",
            files={"my.pics/cat": WORKED_EXAMPLE}, listing=[], page=("my.pics/cat.html", golden), reads="all"),
        Run("a picture named like its page is never replaced", "{pics}\\self.html",
            files={"pics/self.html": WORKED_EXAMPLE}, status=3,
            messages=[(PAGE_IS_PICTURE + ": {pics}\\self.html", MB_OK | MB_ICONERROR)],
            listing=["self.html"], page=("pics/self.html", WORKED_EXAMPLE), reads="none"),
        Run("a picture named like its page in other letters is never replaced", "{pics}\\SELF.HTML",
            files={"pics/SELF.HTML": WORKED_EXAMPLE}, status=3,
            messages=[(PAGE_IS_PICTURE + ": {pics}\\SELF.html", MB_OK | MB_ICONERROR)],
            listing=["SELF.HTML"], page=("pics/SELF.HTML", WORKED_EXAMPLE), reads="none"),
        Run("upper-case extension", "{pics}\\CAT.BMP", files={"pics/CAT.BMP": WORKED_EXAMPLE},
            listing=["CAT.BMP", "CAT.html"], page=("pics/CAT.html", golden), reads="all"),
        Run("a Japanese file name", "{pics}\\猫.bmp", files={"pics/猫.bmp": WORKED_EXAMPLE},
            listing=["猫.bmp", "猫.html"], page=("pics/猫.html", golden), reads="all"),
        Run("a file name outside code page 932", "{pics}\\한글 café.bmp",
            files={"pics/한글 café.bmp": WORKED_EXAMPLE}, listing=["한글 café.bmp", "한글 café.html"],
            page=("pics/한글 café.html", golden), reads="all"),
        Run("a file that is no picture", "{pics}\\notes.bmp",
            files={"pics/notes.bmp": b"These are my notes, not a picture.\n"}, status=2, messages=unreadable,
            listing=["notes.bmp"], settings=b"[Settings]\r\nCellSize=20\r\n", reads="none"),
        Run("an empty file", "{pics}\\empty.bmp", files={"pics/empty.bmp": b""}, status=2, messages=unreadable,
            listing=["empty.bmp"], reads="none"),
        Run("wildcards find a file, the literal name is no picture", "{pics}\\?at.bmp", files=cat, status=2,
            messages=unreadable, listing=["cat.bmp"], reads="none"),
        Run("an earlier, longer page is replaced", "{pics}\\cat.bmp",
            files={"pics/cat.bmp": WORKED_EXAMPLE, "pics/cat.html": b"old " * 1000},
            listing=["cat.bmp", "cat.html"], page=("pics/cat.html", golden), reads="all"),
        Run("a page path that is a directory ends with the error report", "{pics}\\cat.bmp",
            files={"pics/cat.bmp": WORKED_EXAMPLE, "pics/cat.html": None}, status=3,
            messages=[(CANNOT_CREATE_PAGE + ": {pics}\\cat.html: ...", MB_OK | MB_ICONERROR)],
            listing=["cat.bmp", "cat.html"], reads="all"),
        Run("a read-only earlier page survives a failed run", "{pics}\\cat.bmp",
            files={"pics/cat.bmp": WORKED_EXAMPLE, "pics/cat.html": b"earlier page"},
            attributes={"pics/cat.html": "+r"}, status=3,
            messages=[(CANNOT_CREATE_PAGE + ": {pics}\\cat.html: ...", MB_OK | MB_ICONERROR)],
            listing=["cat.bmp", "cat.html"], page=("pics/cat.html", b"earlier page"), reads="all"),
        Run("settings beside the program shape the page", "{pics}\\cat.bmp", files=cat,
            settings=(b"[Settings]\r\nSplitColChar=\r\nEmptyColor=\r\nFillColor=\x8d\x95\r\nCellSize=\r\n"
                      b"BorderStyle=border=0 cellpadding=2\r\n"),
            listing=["cat.bmp", "cat.html"], reads="all",
            page=("pics/cat.html", expect_lines({
                0: b"<TABLE border=0 cellpadding=2>", 18: b"<TABLE border=0 cellpadding=2>",
                2: b'<TD valign="bottom" align="center" width="">1 1</td>',
                20: b'<TD valign="bottom" align="center" width="">1 1</td>',
                3: b'<TD valign="bottom" align="center" width="">1</td>',
                21: b'<TD valign="bottom" align="center" width="">1</td>',
                5: b'<TR height=""><TD align="right">1</TD>', 23: b'<TR height=""><TD align="right">1</TD>',
                9: b'<TR height=""><TD align="right">&nbsp</TD>', 27: b'<TR height=""><TD align="right">&nbsp</TD>',
                13: b'<TR height=""><TD align="right">2</TD>', 31: b'<TR height=""><TD align="right">2</TD>',
                24: b'<TD bgcolor="\x8d\x95">\x81\x40</TD>', 25: b'<TD bgcolor="">\x81\x40</TD>',
                28: b'<TD bgcolor="">\x81\x40</TD>', 29: b'<TD bgcolor="">\x81\x40</TD>',
                32: b'<TD bgcolor="\x8d\x95">\x81\x40</TD>', 33: b'<TD bgcolor="\x8d\x95">\x81\x40</TD>'}))),
        Run("a settings file in the working directory is not read", "{pics}\\cat.bmp",
            files={"pics/cat.bmp": WORKED_EXAMPLE, "pics/velmora.ini": b"[Settings]\r\nCellSize=99\r\n"},
            listing=["cat.bmp", "cat.html", "velmora.ini"], page=("pics/cat.html", golden), reads="all"),
        Run("a program folder with a Japanese name reads its settings", "{pics}\\cat.bmp", files=cat,
            program_dir="プログラム", settings=b"[Settings]\r\nCellSize=31\r\n", reads="all",
            listing=["cat.bmp", "cat.html"],
            page=("pics/cat.html", lambda page: None if b'width="31"' in page else "the settings were not used")),
        Run("a program folder that code page 932 cannot name finds no settings", "{pics}\\cat.bmp", files=cat,
            program_dir="프로그램", settings=b"[Settings]\r\nCellSize=31\r\n", listing=["cat.bmp", "cat.html"],
            page=("pics/cat.html", golden)),
    ]


def set_attributes(path, flags):
    run = run_wine(["attrib", flags, win_path(path)])
    shown = run_wine(["attrib", win_path(path)]).stdout.decode("utf-8", "replace")
    letter = flags[1].upper()
    return run.returncode == 0 and letter in shown.split("Z:")[0]


def test_runs(results, build, launcher, work):
    exe = os.path.join(build, "velmora", "velmora.exe")
    for index, case in enumerate(conversion_runs()):
        folder = os.path.join(work, "run-%02d" % index)
        pics = os.path.join(folder, "pics")
        program_folder = os.path.join(folder, case.program_dir)
        os.makedirs(pics)
        os.makedirs(program_folder)
        program = os.path.join(program_folder, "velmora.exe")
        shutil.copyfile(exe, program)
        for relative, data in case.files.items():
            path = os.path.join(folder, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if data is None:
                os.makedirs(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
        if case.settings is not None:
            with open(os.path.join(program_folder, "velmora.ini"), "wb") as f:
                f.write(case.settings)
        what = "run \"%s\"" % case.name
        ok = True
        for relative, flags in case.attributes.items():
            ok = results.check(set_attributes(os.path.join(folder, relative), flags),
                               "%s: attribute %s could not be set on %s" % (what, flags, relative)) and ok
        if not ok:
            continue
        fill = {"pics": win_path(pics), "case": win_path(folder)}
        tail = case.tail.format(**fill)
        program_item = "\"" + win_path(program) + "\"" if case.quote_program else win_path(program)
        command_line = program_item + (" " + tail if tail else "")
        command_file = os.path.join(folder, "command-line.txt")
        with open(command_file, "wb") as f:
            f.write(command_line.encode("utf-8"))
        run = run_wine([launcher, win_path(command_file)], relay=True, cwd=os.path.join(folder, case.cwd))
        stderr = run.stderr.decode("utf-8", "replace")
        with open(os.path.join(folder, "wine-stderr.txt"), "w") as f:
            f.write(stderr)

        results.check(run.returncode == case.status, "%s: exit status %d, want %d" % (what, run.returncode, case.status))

        shown = relay_calls(stderr, "MessageBoxW")
        want = [(text.format(**fill), flags) for text, flags in case.messages]
        problems = []
        if len(shown) != len(want):
            problems.append("%d message boxes, want %d: %r" % (len(shown), len(want), shown))
        for got, (text, flags) in zip(shown, want):
            owner, got_text, caption, got_flags = got
            if text.endswith("..."):
                text_ok = got_text.startswith(text[:-3]) and len(got_text) > len(text) - 3
            else:
                text_ok = got_text == text
            if owner != 0 or not text_ok or caption != CAPTION or got_flags != flags:
                problems.append("message box %r, want owner 0, %r, caption %r, flags %#x" % (got, text, CAPTION, flags))
        results.check(not problems, "%s: %s" % (what, "; ".join(problems)))

        reads = relay_calls(stderr, "GetPrivateProfileStringA")
        if case.reads == "none":
            results.check(not reads, "%s: the settings were read: %r" % (what, reads))
        elif case.reads == "all":
            ini = win_path(program_folder) + "\\velmora.ini"
            want_reads = [["Settings", key, default, 0, 1024, ini] for key, default in zip(SETTINGS_KEYS, SETTINGS_DEFAULTS)]
            got_reads = [[r[0], r[1], r[2], 0, r[4], r[5]] for r in reads]
            results.check(got_reads == want_reads, "%s: settings reads %r, want %r" % (what, got_reads, want_reads))

        if case.status == 1:
            results.check(not relay_calls(stderr, "LoadImageW"), "%s: the picture was loaded" % what)

        if case.listing is not None:
            got = sorted(os.listdir(pics))
            results.check(got == sorted(case.listing), "%s: the pictures folder holds %r, want %r" % (what, got, case.listing))

        if case.page is not None:
            path, expected = case.page
            try:
                with open(os.path.join(folder, path), "rb") as f:
                    page = f.read()
            except OSError as error:
                results.check(False, "%s: no page %s (%s)" % (what, path, error))
            else:
                problem = expected(page) if callable(expected) else (None if page == expected else "page %r" % page[:80])
                results.check(problem is None, "%s: %s: %s" % (what, path, problem))


def test_killed_run(results, build, work):
    """velmora.exe killed while it writes a large page (its Linux process
    sent SIGKILL, so Wine ends it as Windows ends a process from outside):
    the earlier page stays as it was and nothing else is left."""
    exe = os.path.join(build, "velmora", "velmora.exe")
    folder = os.path.join(work, "killed-run")
    os.makedirs(folder)
    # 2000 x 2000 in stripes: a page of about 180 MB, written for long
    # enough to be stopped half way.
    side = 2000
    row = b"\x00\x00\x00\xff\xff\xff" * (side // 2)
    picture = os.path.join(folder, "big.bmp")
    with open(picture, "wb") as f:
        f.write(bmp.bmp_file(side, side, 24, bmp.pad_rows(side, 24, [row] * side)))
    page = os.path.join(folder, "big.html")
    with open(page, "wb") as f:
        f.write(b"earlier page")
    process = subprocess.Popen(["wine", exe, win_path(picture)], env=wine_env(False), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Killed once 4 MB of the page are out: half way.
    partial = None
    written = 0
    deadline = time.monotonic() + 120
    while written < (4 << 20) and process.poll() is None and time.monotonic() < deadline:
        partial = partial or next((name for name in os.listdir(folder) if name.startswith("velmora-")), None)
        try:
            written = os.path.getsize(os.path.join(folder, partial)) if partial else 0
        except OSError:
            written = 0
        time.sleep(0.001)
    process.kill()
    process.wait()
    results.check(written >= (4 << 20), "killed run: the page was not being written when the run was killed")
    # Wine's server lets go of the dead process's files a moment later.
    deadline = time.monotonic() + 20
    while sorted(os.listdir(folder)) != ["big.bmp", "big.html"] and time.monotonic() < deadline:
        time.sleep(0.05)
    got = sorted(os.listdir(folder))
    results.check(got == ["big.bmp", "big.html"], "killed run: the folder holds %r, want only the picture and its page" % got)
    with open(page, "rb") as f:
        results.check(f.read() == b"earlier page", "killed run: the earlier page is not as it was")


# --- The differential test -----------------------------------------------------------------


def read_ppm(data):
    """(width, height, list of 0xRRGGBB) from a P6 file, or None for a refusal."""
    if data == b"refused\n":
        return None
    m = re.match(rb"P6\n(\d+) (\d+)\n255\n", data)
    width, height = int(m.group(1)), int(m.group(2))
    body = data[m.end():]
    return width, height, [(body[i] << 16) | (body[i + 1] << 8) | body[i + 2] for i in range(0, len(body), 3)]


def through_five_bits(value):
    """A pixel as Wine's 16-bit loading gives it: each channel cut to 5 bits,
    then widened by bit replication."""
    out = 0
    for shift in (16, 8, 0):
        u = ((value >> shift) & 0xFF) >> 3
        out |= ((u << 3) | (u >> 2)) << shift
    return out


def same_size(linux, windows):
    if linux is None or windows is None:
        return "one side refused the picture"
    if linux[:2] != windows[:2]:
        return "the sizes differ"
    return None


def explain_all_black(linux, windows):
    return same_size(linux, windows) or (None if not any(windows[2]) else "Windows pixels are not all black")


def explain_five_bits(linux, windows):
    problem = same_size(linux, windows)
    if problem:
        return problem
    for i, (l, w) in enumerate(zip(linux[2], windows[2])):
        if through_five_bits(l) != w:
            return "pixel %d: Linux %06x, Windows %06x, not the 5-bit form %06x" % (i, l, w, through_five_bits(l))
    return None


def explain_os2_entry_one(linux, windows):
    problem = same_size(linux, windows)
    if problem:
        return problem
    for i, (l, w) in enumerate(zip(linux[2], windows[2])):
        if l != w and l != 0x330000:
            return "pixel %d differs (%06x, %06x) but is not colour-table entry 1 (330000)" % (i, l, w)
    return None


def explain_read_past_end(linux, windows):
    if linux is not None or windows is None:
        return "not refused on Linux and accepted on Windows"
    return None if not any(windows[2]) else "Windows pixels are not all black"


def explain_pixels_in_headers(linux, windows):
    if linux is not None or windows is None or windows is CRASHED:
        return "not refused on Linux and accepted on Windows"
    return None


# A grid of None stands for a refusal; CRASHED for a Windows loader that
# took the process down.
CRASHED = "crashed"


def explain_crash(linux, windows):
    return None if windows is CRASHED else "the Windows side did not crash"


# Known differences between the two sides, all of them Wine's: each with its
# reason and a check that the difference is of that kind and no other.
KNOWN_WINE_BUGS = {
    "top-down": ("Wine loads a top-down picture at its size but without pixel data: all black",
                 explain_all_black),
    "BI_ALPHABITFIELDS": ("Wine accepts BI_ALPHABITFIELDS but gives every pixel black", explain_all_black),
    "16-bit as 5-5-5": ("Wine's loaded 16-bit bitmap is always 5-5-5: each channel passes through 5 bits",
                        explain_five_bits),
    "OS/2 colour table": ("with a 12-byte OS/2 header Wine reads colour-table entry 1 (51,0,0) back as another colour",
                          explain_os2_entry_one),
    "read past the end": ("Wine reads past the end of a file cut inside its header and gives black; Linux refuses it",
                          explain_read_past_end),
    "loader crash": ("Wine's LoadImage crashes the process on a large truncated file or a pixel offset far past its end",
                     explain_crash),
    "RLE past the edge": ("Wine draws none of an RLE picture whose stream runs or moves past the picture's edge "
                          "(every pixel colour-table entry 0, black here); Linux cuts at the edge",
                          explain_all_black),
    "pixel data in the headers": ("Wine takes pixel data from inside the headers when the file says it starts there; "
                                  "Linux refuses such a file", explain_pixels_in_headers),
}

KNOWN_DIFFERENCES = {
    "g/pal8topdown.bmp": "top-down",
    "b/rletopdown.bmp": "top-down",
    "made/top-down-24.bmp": "top-down",
    "q/rgba32abf.bmp": "BI_ALPHABITFIELDS",
    "g/rgb16-565.bmp": "16-bit as 5-5-5",
    "g/rgb16-565pal.bmp": "16-bit as 5-5-5",
    "q/rgb16-231.bmp": "16-bit as 5-5-5",
    "q/rgb16-3103.bmp": "16-bit as 5-5-5",
    "q/rgba16-1924.bmp": "16-bit as 5-5-5",
    "q/rgba16-4444.bmp": "16-bit as 5-5-5",
    "b/rgb16-880.bmp": "16-bit as 5-5-5",
    "g/pal8os2.bmp": "OS/2 colour table",
    "q/pal8os2-hs.bmp": "OS/2 colour table",
    "q/pal8os2-sz.bmp": "OS/2 colour table",
    "q/pal8os2sp.bmp": "OS/2 colour table",
    "made/cut-in-header.bmp": "read past the end",
    "made/large-truncated.bmp": "loader crash",
    "bad/bitfields-masks-cut-off.bmp": "read past the end",
    "bad/pixel-offset-past-end.bmp": "loader crash",
    "bad/pixel-offset-inside-header.bmp": "pixel data in the headers",
    "bad/rle4-literal-past-line-end.bmp": "RLE past the edge",
    "bad/rle8-move-past-last-line.bmp": "RLE past the edge",
    "bad/rle8-run-past-line-end.bmp": "RLE past the edge",
}


def damaged_pictures():
    """Small files made here, each showing one fault or one variant the
    corpus lacks."""
    good = bmp.picture24(4, 4, [0x102030] * 16)
    absurd_width = bytearray(good)
    absurd_width[18:22] = struct.pack("<i", 0x7FFFFFFF)
    min_height = bytearray(good)
    min_height[22:26] = struct.pack("<i", -0x80000000)
    large_row = b"\x40\x80\xc0" * 2000
    return {
        "made/zero-byte.bmp": b"",
        "made/magic-only.bmp": b"BM",
        "made/cut-in-header.bmp": good[:30],
        "made/cut-in-pixels.bmp": good[:-20],
        "made/absurd-width.bmp": bytes(absurd_width),
        "made/int32-min-height.bmp": bytes(min_height),
        "made/palette-index-past-palette.bmp": bmp.picture(8, [[0, 1], [200, 255]], palette=(0xFFFFFF, 0)),
        "made/top-down-24.bmp": bmp.picture(24, [[0x0000FF, 0x00FF00], [0xFF0000, 0xFFFFFF]], top_down=True),
        # A 2000 × 2000 header over 4 KiB of pixels.
        "made/large-truncated.bmp": bmp.bmp_file(2000, 2000, 24, bmp.pad_rows(2000, 24, [large_row] * 2))[:4096],
        "made/worked-example.bmp": WORKED_EXAMPLE,
    }


def differential_inputs(data, repo, work):
    inputs = []
    for folder in ("g", "q", "b"):
        directory = os.path.join(data, "bmpsuite", folder)
        for name in sorted(os.listdir(directory)):
            if name.endswith(".bmp"):
                inputs.append((folder + "/" + name, os.path.join(directory, name)))
    bad = os.path.join(data, "bmp", "bad")
    for name in sorted(os.listdir(bad)):
        if name.endswith(".bmp"):
            inputs.append(("bad/" + name, os.path.join(bad, name)))
    for name in sorted(os.listdir(os.path.join(repo, "examples"))):
        if name.endswith(".bmp"):
            inputs.append(("examples/" + name, os.path.join(repo, "examples", name)))
    for label, data in damaged_pictures().items():
        path = os.path.join(work, "inputs", label)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        inputs.append((label, path))
    return inputs


def finished_grid(dump, grid_file):
    """The grid a dump wrote, when it ended with a status it gives and wrote
    it in full ("refused" or a whole P6 header); otherwise None: a dump that
    ended without writing its grid in full (seen under Wine on a busy
    machine, where its loader crashes on a file) counts as one that
    crashed."""
    if dump.returncode not in (0, 2) or not os.path.exists(grid_file):
        return None
    with open(grid_file, "rb") as f:
        grid = f.read()
    if grid != b"refused\n" and re.match(rb"P6\n(\d+) (\d+)\n255\n", grid) is None:
        return None
    return grid


def run_windows_dump(windows_build, picture, grid_file):
    """The Windows grid dump of `picture`, run once more when it did not
    finish: on a busy machine Wine's loader now and then crashes on a file
    that it reads every other time (g/rgb16.bmp, once in some thousand
    runs). The dump is deterministic, so a crash that comes back is kept
    and reported; one that does not is noted."""
    command = [os.path.join(windows_build, "velmora_grid_dump.exe"), win_path(picture), win_path(grid_file)]
    dump = run_wine(command)
    if finished_grid(dump, grid_file) is not None:
        return dump
    if os.path.exists(grid_file):
        os.remove(grid_file)
    again = run_wine(command)
    if finished_grid(again, grid_file) is not None:
        print("note: the Windows grid dump of %s crashed once (status %d) and ran in full the second time"
              % (picture, dump.returncode), flush=True)
    return again


def compare_one(label, source, linux_build, windows_build, work):
    """Runs one picture through both sides: the grid dump, then the program
    itself on a copy of the picture of its own."""
    key = label.replace("/", "_")[:-4]
    folder = os.path.join(work, "diff", key)
    os.makedirs(folder)
    record = {"label": label}
    for side in ("linux", "windows"):
        os.makedirs(os.path.join(folder, side))
        picture = os.path.join(folder, side, "picture.bmp")
        shutil.copyfile(source, picture)
        grid_file = os.path.join(folder, side, "grid.ppm")
        if side == "linux":
            dump = subprocess.run([os.path.join(linux_build, "velmora_grid_dump"), picture, grid_file],
                                  capture_output=True, timeout=120)
            run = subprocess.run([os.path.join(linux_build, "velmora", "velmora"), picture], capture_output=True,
                                 timeout=120)
        else:
            dump = run_windows_dump(windows_build, picture, grid_file)
            run = run_wine([os.path.join(windows_build, "velmora", "velmora.exe"), win_path(picture)])
        grid = finished_grid(dump, grid_file)
        page = None
        page_path = os.path.join(folder, side, "picture.html")
        if os.path.exists(page_path):
            with open(page_path, "rb") as f:
                page = f.read()
        record[side] = {"dump_status": dump.returncode, "grid": grid, "run_status": run.returncode, "page": page}
    return record


def read_oracle(data):
    oracle = {}
    with open(os.path.join(data, "bmpsuite", "oracle", "oracle.tsv")) as f:
        lines = f.read().splitlines()
    for line in lines[1:]:
        folder, name, result, _, _, sha = line.split("\t")
        oracle[folder + "/" + name] = (result, sha)
    return oracle


def describe(grid):
    if grid is CRASHED:
        return "crashed"
    return "refused" if grid is None else "%d×%d" % (grid[0], grid[1])


def test_differential(results, linux_build, windows_build, data, repo, work, table_path):
    inputs = differential_inputs(data, repo, work)
    oracle = read_oracle(data)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
        records = list(pool.map(lambda item: compare_one(item[0], item[1], linux_build, windows_build, work), inputs))

    rows = []
    seen_known = set()
    for record in records:
        label, linux, windows = record["label"], record["linux"], record["windows"]
        what = "differential %s" % label
        known = KNOWN_DIFFERENCES.get(label)

        # Linux must never crash; a Windows crash is one of Wine's known faults.
        if not results.check(linux["grid"] is not None,
                             "%s: the Linux grid dump ended with status %d" % (what, linux["dump_status"])):
            continue
        linux_grid = read_ppm(linux["grid"])
        windows_grid = CRASHED if windows["grid"] is None else read_ppm(windows["grid"])

        # The Windows side must give exactly what the recorded oracle gave.
        if label in oracle and windows_grid is not CRASHED:
            result, sha = oracle[label]
            if result == "ok":
                same = hashlib.sha256(windows["grid"]).hexdigest() == sha
            else:
                same = windows["grid"] == b"refused\n"
            results.check(same, "%s: the Windows grid is not the recorded oracle's (%s)" % (what, result))

        outcome, reason_text = "same", ""
        if linux["grid"] != windows["grid"]:
            outcome = "differs"
            if known is None:
                results.check(False, "%s: the grids differ (Linux %s, Windows %s) and no reason is listed"
                              % (what, describe(linux_grid), describe(windows_grid)))
            else:
                seen_known.add(label)
                reason_text, explain = KNOWN_WINE_BUGS[known]
                problem = explain(linux_grid, windows_grid)
                results.check(problem is None, "%s: listed as %s, but %s" % (what, known, problem))
                outcome = "differs: " + known
        else:
            results.check(True, what)

        # The program: the status that the grid calls for, on both sides, and
        # the same page unless the grids differ for a listed reason.
        want_status = 0 if linux_grid is not None else 2
        results.check(linux["run_status"] == want_status,
                      "%s: velmora exits with %d on Linux, want %d" % (what, linux["run_status"], want_status))
        if outcome == "same":
            results.check(windows["run_status"] == want_status,
                          "%s: velmora.exe exits with %d, want %d" % (what, windows["run_status"], want_status))
            results.check(linux["page"] == windows["page"], "%s: the pages differ" % what)
        elif linux["page"] is not None and linux["page"] == windows["page"]:
            outcome += " (same page)"
        rows.append((label, describe(linux_grid), describe(windows_grid), outcome, reason_text))

    for label in sorted(set(KNOWN_DIFFERENCES) - seen_known):
        print("note: %s is listed as %s but the two sides now agree" % (label, KNOWN_DIFFERENCES[label]))

    if table_path:
        with open(table_path, "w") as f:
            f.write("| file | Linux | Windows (Wine) | grids | reason |\n|---|---|---|---|---|\n")
            for row in rows:
                f.write("| %s |\n" % " | ".join(row))
    same = sum(1 for row in rows if row[3] == "same")
    print("differential: %d files, %d the same, %d different, each for a listed reason unless a FAIL says otherwise"
          % (len(rows), same, len(rows) - same), flush=True)


def main():
    global GOLDEN_PAGE
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--repo", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--table", help="write the differential results as a markdown table here")
    parser.add_argument("--only", choices=["build", "platform", "run", "check", "differential"], action="append")
    options = parser.parse_args()
    for name in ("linux_build", "windows_build", "repo", "work"):
        setattr(options, name, os.path.abspath(getattr(options, name)))
    data = os.path.join(options.repo, "tests", "data")
    GOLDEN_PAGE = os.path.join(data, "pages", "worked-example.html")
    groups = options.only or ["build", "platform", "run", "check", "differential"]

    results = Results()
    work = tempfile.mkdtemp(prefix="velmora-wine-", dir=options.work)
    exe = os.path.join(options.windows_build, "velmora", "velmora.exe")
    launcher = os.path.join(options.windows_build, "velmora_launch.exe")
    if "build" in groups:
        before = results.failed
        test_build(results, exe)
        print("build: %s" % ("ok" if results.failed == before else "FAILED"), flush=True)
    if "platform" in groups:
        before = results.failed
        test_platform(results, options.windows_build, data, work)
        print("platform: %s" % ("ok" if results.failed == before else "FAILED"), flush=True)
    if "run" in groups:
        before = results.failed
        results.check(limit_relay_channel(), "the relay channel could not be limited to " + RELAYED_CALLS)
        test_runs(results, options.windows_build, launcher, work)
        test_killed_run(results, options.windows_build, work)
        print("run: %s" % ("ok" if results.failed == before else "FAILED"), flush=True)
    if "check" in groups:
        before = results.failed
        test_check(results, options.linux_build, options.windows_build, work)
        print("check: %s" % ("ok" if results.failed == before else "FAILED"), flush=True)
    if "differential" in groups:
        test_differential(results, options.linux_build, options.windows_build, data, options.repo, work,
                          options.table)
    if results.failed == 0:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("the files of the failed checks are in " + work)
    print("%d passed, %d failed" % (results.passed, results.failed))
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
