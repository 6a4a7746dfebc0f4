#!/usr/bin/env bash
# Remakes the archives of the extraction tests and the record of what Python's zipfile
# reads from them (expected.txt: archive, member name as Python decodes it, and the
# member's bytes in hex). Needs Debian's zip and python3; run it here, then commit.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.zip expected.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  mkdir -p "Папка/子目录"
  printf 'Привет, мир!\r\nвторая строка\n' > "Папка/файл.txt"
  printf '中文内容 and ASCII\n' > "Папка/子目录/文件.txt"
  printf 'plain\n' > "plain.txt"
  printf '\x00\x01\x02\xff\xfe binary' > "Данные.bin"
  for i in $(seq 1 40); do printf 'строка %03d of a text that deflates well\n' "$i"; done > "длинный.txt"
  TZ=UTC touch -d '2024-03-07 10:00:00' Папка Папка/* Папка/子目录/* plain.txt Данные.bin длинный.txt
  # Debian's zip stores the UTF-8 bytes of the names without the UTF-8 flag.
  zip -q -X -r -0 zip-stored.zip "Папка" plain.txt Данные.bin длинный.txt
  zip -q -X -r -9 zip-deflated.zip "Папка" plain.txt Данные.bin длинный.txt
)
mv "$work"/zip-*.zip .
python3 - "$work" <<'PY'
import os, sys, zipfile
work = sys.argv[1]
names = ["Папка/файл.txt", "Папка/子目录/文件.txt", "plain.txt", "Данные.bin", "длинный.txt"]
for kind, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
    # Python sets the UTF-8 flag on names outside ASCII.
    with zipfile.ZipFile("python-%s.zip" % kind, "w", method) as z:
        for n in names:
            with open(os.path.join(work, n), "rb") as f:
                data = f.read()
            z.writestr(zipfile.ZipInfo(n, (2024, 3, 7, 10, 0, 0)), data, compress_type=method)
with open("expected.txt", "w", encoding="utf-8", newline="\n") as out:
    for archive in sorted(f for f in os.listdir(".") if f.endswith(".zip")):
        with zipfile.ZipFile(archive) as z:
            for info in z.infolist():
                if info.is_dir():
                    continue
                out.write("%s\t%s\t%s\n" % (archive, info.filename.replace("/", "\\"), z.read(info).hex()))
PY
