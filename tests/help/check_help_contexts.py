#!/usr/bin/env python3
"""Every help context the program opens resolves to a page inside the built lx.chm.

    check_help_contexts.py LX.CHM

The contexts the program uses are taken from its sources, not from the help project:
every dialog template (the framework opens template id + the dialog help base), every
LX_HELP_... value of resources/resource.h, and the argument of every ShowHelpTopic call
and every message box that carries a help context, which must be one of those names.
The help file is read with 7-Zip: its context table (#IVB, pairs of context and offset)
names each topic in #STRINGS, and the topic must be a page that the file holds.
"""
import os
import re
import struct
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SOURCE_DIRS = ["framework", "engine", "files", "ui", "results", "app"]


def defines():
    values = {}
    for rel in ("resources/resource.h", "framework/LxDialog.h"):
        with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"\s*#define\s+(\w+)\s+(0[xX][0-9a-fA-F]+|\d+)\b", line)
                if m:
                    values[m.group(1)] = int(m.group(2), 0)
    return values


def call_arguments(text, start):
    """The top-level arguments of the call whose "(" is at start."""
    depth, args, current, i = 0, [], "", start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(current.strip())
                return args
        elif c == "," and depth == 1:
            args.append(current.strip())
            current = ""
            i += 1
            continue
        elif c == '"':
            end = i + 1
            while end < len(text) and text[end] != '"':
                end += 2 if text[end] == "\\" else 1
            current += text[i:end + 1]
            i = end + 1
            continue
        current += c
        i += 1
    return args


def help_arguments(text):
    """The help context argument of every ShowHelpTopic call and of every LxMessageBox
    call that gives one (its third argument), except the forwarding inside the
    framework itself."""
    for name, index in (("ShowHelpTopic", 0), ("LxMessageBox", 2)):
        for m in re.finditer(r"\b%s\s*\(" % name, text):
            line = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
            if re.search(r"\b(int|void|HWND)\s+(\w+::)?$", line):
                continue  # a declaration or definition
            args = call_arguments(text, m.end() - 1)
            if len(args) > index and args[index] not in ("helpId", "topicId", "contextId",
                                                         "LX_HELP_TOPIC_BASE + m_nIDTemplate"):
                yield args[index]


def program_contexts(values):
    """{context: what uses it}, and the faults found in the sources."""
    used, faults = {}, []
    base = values["LX_HELP_TOPIC_BASE"]
    resources = os.path.join(ROOT, "resources")
    for name in sorted(os.listdir(resources)):
        if not name.endswith(".rc"):
            continue
        with open(os.path.join(resources, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"(\w+)\s+DIALOGEX\b", line)
                # The main window's F1 and Help menu open the contents context
                # (LX_HELP_MAIN_WINDOW) instead of its template's.
                if m and m.group(1) != "IDD_LX_DIALOG":
                    used[base + values[m.group(1)]] = "dialog " + m.group(1)
    for name, value in values.items():
        if name.startswith("LX_HELP_") and name != "LX_HELP_TOPIC_BASE":
            used[value] = name
    for folder in SOURCE_DIRS:
        for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if name.endswith(".cpp"):
                    path = os.path.join(dirpath, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    for arg in help_arguments(text):
                        if arg not in values or not arg.startswith("LX_HELP_"):
                            faults.append("%s: help context %r is not an LX_HELP_ name of resources/resource.h"
                                          % (os.path.relpath(path, ROOT), arg))
    return used, faults


def seven_zip(*args):
    return subprocess.run(["7z"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)


def chm_contents(chm):
    listing = seven_zip("l", "-slt", chm)
    if listing.returncode != 0:
        raise SystemExit("check-help: 7z cannot read %s" % chm)
    files = {line[7:].strip().replace("\\", "/") for line in listing.stdout.decode("utf-8", "replace").splitlines()
             if line.startswith("Path = ")}
    ivb = seven_zip("e", "-so", chm, "#IVB").stdout
    strings = seven_zip("e", "-so", chm, "#STRINGS").stdout
    table = {}
    if len(ivb) >= 4:
        size = struct.unpack_from("<I", ivb)[0]
        for i in range(4, min(len(ivb), 4 + size) - 7, 8):
            context, offset = struct.unpack_from("<II", ivb, i)
            end = strings.find(b"\0", offset)
            table[context] = strings[offset:end if end >= 0 else len(strings)].decode("utf-8", "replace")
    return files, table


def main(argv):
    if len(argv) != 1:
        raise SystemExit("usage: check_help_contexts.py LX.CHM")
    values = defines()
    used, faults = program_contexts(values)
    files, table = chm_contents(argv[0])
    for context, user in sorted(used.items()):
        topic = table.get(context)
        if topic is None:
            faults.append("context 0x%X (%s) is not in the help file" % (context, user))
        elif topic.lstrip("/") not in files:
            faults.append("context 0x%X (%s) names %r, which the help file does not hold" % (context, user, topic))
    for fault in faults:
        print("check-help: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("check-help: %d contexts resolve to pages of %s" % (len(used), os.path.basename(argv[0])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
