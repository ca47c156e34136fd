#!/bin/sh
# Our stand-in for the script speech engine's preparation: synthesises the
# text with eSpeak NG (the engine behind the other speech engines of this
# build) into the image's audio file, which aritts_play.sh plays.
# Usage: aritts_prepare.sh TEXT NAME
#
# NAME is the image's cleaned file name (letters, digits, ".", "_", "-",
# not starting with "-"); the file is "$OVRA_ROOT/tmp/aritts/NAME.wav",
# written beside itself first and renamed, so a player never reads half a
# file.  The voice is $ARITTS_VOICE (default "de").  The text is handed to
# eSpeak NG as one argument after "--": it is never read as an option or
# as shell syntax.
text=$1
name=$2
if [ $# -ne 2 ] || [ -z "$text" ] || [ -z "$name" ]; then
    echo "aritts_prepare: usage: aritts_prepare.sh TEXT NAME" >&2
    exit 2
fi
case "$name" in
    -* | *[!A-Za-z0-9._-]* | . | ..)
        echo "aritts_prepare: refused file name" >&2
        exit 2
        ;;
esac
dir="${OVRA_ROOT}/tmp/aritts"
mkdir -p -- "$dir" || exit 1
part="$dir/$name.wav.part"
if ! espeak-ng -v "${ARITTS_VOICE:-de}" -w "$part" -- "$text"; then
    rm -f -- "$part"
    echo "aritts_prepare: synthesis failed" >&2
    exit 1
fi
mv -f -- "$part" "$dir/$name.wav"
