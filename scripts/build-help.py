#!/usr/bin/env python3
"""Compiles the help file lx.chm from help/ with chmcmd (Debian's fp-utils).

    build-help.py OUTPUT.chm WORKDIR

The project help/lx.hhp gets its [ALIAS] and [MAP] sections here, from
help/contexts.txt: each name there is a dialog template (IDD_..., whose context is the
template id plus the framework's dialog help base) or an LX_HELP_... value of
resources/resource.h, so the numbers have one home and the program and the help file
cannot drift apart.

chmcmd 3.2.2 stores a context's topic as the project folder's full path followed by the
page name, which no help viewer finds inside the file. The project is therefore compiled
with its folder as the root of a private mount namespace (unshare, chroot), where that
path is "/" and the topics come out as "/page.htm". Where no namespace can be had, the
file is compiled plainly and the contexts will not open; the build says so. A page left
out of the project or a link to a page that is not there stops the build.
"""
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
HELP = os.path.join(ROOT, "help")


def fail(message):
    print("build-help: " + message, file=sys.stderr)
    sys.exit(1)


def read_defines(*paths):
    defines = {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"\s*#define\s+(\w+)\s+(\S+)", line)
                if m:
                    defines[m.group(1)] = m.group(2)
    return defines


def value_of(name, defines, seen=()):
    text = defines.get(name)
    if text is None or name in seen:
        fail("help/contexts.txt: %s is not defined in resources/resource.h" % name)
    if re.fullmatch(r"0[xX][0-9a-fA-F]+|\d+", text):
        return int(text, 0)
    return value_of(text, defines, seen + (name,))


def contexts():
    """[(name, number, page)] from help/contexts.txt."""
    defines = read_defines(os.path.join(ROOT, "resources", "resource.h"),
                           os.path.join(ROOT, "framework", "LxDialog.h"))
    base = value_of("LX_HELP_TOPIC_BASE", defines)
    result, pages = [], {}
    with open(os.path.join(HELP, "contexts.txt"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2:
                fail("help/contexts.txt:%d: want a name and a page" % number)
            name, page = parts
            if not os.path.isfile(os.path.join(HELP, page)):
                fail("help/contexts.txt:%d: no page help/%s" % (number, page))
            if page in pages:
                # The compiler keeps one context per page: a second would silently
                # take the first one's place.
                fail("help/contexts.txt:%d: %s already has the context %s" % (number, page, pages[page]))
            pages[page] = name
            value = value_of(name, defines) + (base if name.startswith("IDD_") else 0)
            result.append(("HELP_" + name, value, page))
    return result


def check_pages():
    """Every page is in the project's file list, and every link and contents entry
    names a page that is there."""
    pages = {n for n in os.listdir(HELP) if n.endswith(".htm")}
    with open(os.path.join(HELP, "lx.hhp"), encoding="utf-8") as f:
        text = f.read()
    listed = set(re.findall(r"^(\S+\.htm)\s*$", text.split("[FILES]", 1)[-1], re.M))
    for page in sorted(pages - listed):
        fail("help/%s is not in the [FILES] of help/lx.hhp" % page)
    for page in sorted(listed - pages):
        fail("help/lx.hhp lists %s, which help/ does not hold" % page)
    for name in sorted(pages) + ["lx.hhc", "lx.hhk"]:
        with open(os.path.join(HELP, name), encoding="utf-8") as f:
            text = f.read()
        targets = re.findall(r'href="([^"#:]+)', text) + re.findall(r'name="Local" value="([^"#]+)', text)
        for target in targets:
            if target not in pages and target != "lx.css":
                fail("help/%s links to %s, which help/ does not hold" % (name, target))


def write_project(work):
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for name in os.listdir(HELP):
        if name != "contexts.txt":
            shutil.copy2(os.path.join(HELP, name), os.path.join(work, name))
    entries = contexts()
    with open(os.path.join(work, "lx.hhp"), "a", encoding="utf-8", newline="\r\n") as f:
        f.write("\n[ALIAS]\n")
        for alias, _, page in entries:
            f.write("%s=%s\n" % (alias, page))
        f.write("\n[MAP]\n")
        for alias, value, _ in entries:
            f.write("#define %s 0x%X\n" % (alias, value))
    return entries


def compile_chm(work):
    chmcmd = shutil.which("chmcmd")
    if not chmcmd:
        fail("chmcmd not found (Debian package fp-utils)")
    chmcmd = os.path.realpath(chmcmd)
    # The chroot sees the project folder as "/" and the system's /usr through a bind
    # mount; /lib and /lib64 are links into it, as on the host.
    os.makedirs(os.path.join(work, "usr"), exist_ok=True)
    for link in ("lib", "lib64", "bin"):
        target = os.path.join("/", link)
        if os.path.islink(target) and not os.path.lexists(os.path.join(work, link)):
            os.symlink(os.readlink(target).lstrip("/"), os.path.join(work, link))
    inner = 'mount --rbind /usr "$1/usr" && exec chroot "$1" "$2" --no-html-scan lx.hhp'
    namespace = shutil.which("unshare") and shutil.which("chroot") and subprocess.run(
        ["unshare", "-rm", "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if namespace:
        run = subprocess.run(["unshare", "-rm", "sh", "-c", inner, "sh", work, chmcmd],
                             cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    else:
        print("build-help: warning: no private mount namespace can be made here (unshare -rm); "
              "lx.chm is compiled without one and its help contexts will not open", file=sys.stderr)
        run = subprocess.run([chmcmd, "--no-html-scan", "lx.hhp"], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0 or not os.path.isfile(os.path.join(work, "lx.chm")):
        fail("chmcmd failed:\n" + run.stdout)
    # The bind mount went with the namespace; the empty folder and links stay out of
    # the way of the next build, which starts afresh.
    return os.path.join(work, "lx.chm")


def main(argv):
    if len(argv) != 2:
        fail("usage: build-help.py OUTPUT.chm WORKDIR")
    output, work = (os.path.abspath(a) for a in argv)
    check_pages()
    write_project(work)
    chm = compile_chm(work)
    shutil.copyfile(chm, output + ".new")
    os.replace(output + ".new", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
