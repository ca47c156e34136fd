#!/bin/sh
# Fetches one URL into one file for ovra and prints the outcome on one line:
# "curl http: <status>" when the server answered, "curl error: <why>" when
# it could not be asked.  Usage: wrap_curl.sh URL TARGET
#
# The transfer is capped in time and size, follows redirects only to http
# and https, asks with If-Modified-Since when the target exists (so an
# unchanged file answers 304 and stays) and replaces the target only with a
# complete 200 answer: the bytes go to a temporary file beside it first.
MAX_TIME_S=15
MAX_BYTES=33554432

url=$1
target=$2
if [ -z "$url" ] || [ -z "$target" ]; then
    echo "curl error: usage: wrap_curl.sh URL TARGET"
    exit 2
fi
case "$url" in
    http://* | https://*) ;;
    *)
        echo "curl error: only http and https URLs are fetched"
        exit 2
        ;;
esac

part=$(mktemp "$target.XXXXXX") || {
    echo "curl error: cannot create a temporary file beside $target"
    exit 1
}
errors=$(mktemp) || {
    rm -f "$part"
    echo "curl error: cannot create a temporary file"
    exit 1
}
trap 'rm -f "$part" "$errors"' EXIT
# A hard cap as well for answers of unknown length, which --max-filesize
# cannot judge in advance: writing past it ends curl.
ulimit -f $((MAX_BYTES / 512 + 1)) 2>/dev/null

if [ -f "$target" ]; then
    set -- --time-cond "$target"
else
    set --
fi
code=$(curl --silent --show-error --max-time "$MAX_TIME_S" --max-filesize "$MAX_BYTES" \
    --location --max-redirs 5 --proto =http,https --proto-redir =http,https \
    "$@" --output "$part" --write-out '%{http_code}' -- "$url" 2>"$errors")
status=$?
if [ "$status" -ne 0 ]; then
    echo "curl error: $(head -c 300 "$errors" | tr '\n' ' ') (exit $status)"
    exit 1
fi
if [ "$code" = 200 ]; then
    chmod 0644 "$part" && mv -f "$part" "$target" || {
        echo "curl error: cannot write $target"
        exit 1
    }
fi
echo "curl http: $code"
