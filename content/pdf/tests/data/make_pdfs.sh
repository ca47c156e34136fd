#!/usr/bin/env bash
# Makes the test PDFs of this directory (run once; the files are checked in).
# Needs groff, ghostscript (ps2pdf) and qpdf.  mime-info-doc.pdf is a
# copy of the one in the documentation of Debian's shared-mime-info package.
set -euo pipefail
cd "$(dirname "$0")"
python3 make_pdfs.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
groff -t -Tps -dpaper=a4 -P-pa4 timetable.tr > "$work/timetable.ps"
ps2pdf -sPAPERSIZE=a4 "$work/timetable.ps" timetable.pdf
# The same page, openable only with the user password.
qpdf --encrypt secret owner 256 -- timetable.pdf encrypted.pdf
# A damaged copy: the first 1500 bytes, and a file that is no PDF at all.
head -c 1500 timetable.pdf > truncated.pdf
printf 'this is not a pdf\n' > garbage.pdf
