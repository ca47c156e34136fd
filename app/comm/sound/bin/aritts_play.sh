#!/bin/sh
# Our stand-in for the script speech engine's player: plays the audio file
# that aritts_prepare.sh wrote for an image, at the volume given.
# Usage: aritts_play.sh NAME VOLUME
#
# NAME as for aritts_prepare.sh; VOLUME 0 to 100 (percent of full scale).
# The sound goes to the ALSA device $ARITTS_DEVICE (default "default").
name=$1
volume=$2
if [ $# -ne 2 ]; then
    echo "aritts_play: usage: aritts_play.sh NAME VOLUME" >&2
    exit 2
fi
case "$name" in
    "" | -* | *[!A-Za-z0-9._-]* | . | ..)
        echo "aritts_play: refused file name" >&2
        exit 2
        ;;
esac
case "$volume" in
    "" | *[!0-9]*)
        echo "aritts_play: volume must be 0 to 100" >&2
        exit 2
        ;;
esac
if [ "$volume" -gt 100 ]; then
    echo "aritts_play: volume must be 0 to 100" >&2
    exit 2
fi
file="${OVRA_ROOT}/tmp/aritts/$name.wav"
if [ ! -f "$file" ]; then
    echo "aritts_play: no audio file for $name" >&2
    exit 1
fi
scaled=$(mktemp "${OVRA_ROOT}/tmp/aritts/play.XXXXXX") || exit 1
factor=$((volume / 100)).$(printf '%02d' $((volume % 100)))
status=0
sox -q -v "$factor" -- "$file" -t wav "$scaled" && aplay -q -D "${ARITTS_DEVICE:-default}" -- "$scaled" || status=1
rm -f -- "$scaled"
exit $status
