#!/usr/bin/env bash
# Lays out the web directory that ovra serves ("web" below its work
# directory): our own scripts, style sheets, pictures and documents, the
# browser libraries of Debian's packages and those pinned in
# app/web/assets/package-lock.json (scripts/setup.sh installs both), each
# under the name the pages load.  The program writes its generated files
# beside them at every start.
#   scripts/install-web.sh <work directory>/web
set -euo pipefail
cd "$(dirname "$0")/.."

DEST=${1:?usage: install-web.sh WEB_DIRECTORY}
ASSETS=app/web/assets
NPM=$ASSETS/node_modules
DEB=/usr/share/javascript

mkdir -p "$DEST/js" "$DEST/css" "$DEST/img" "$DEST/doc"
cp -R "$ASSETS/js" "$ASSETS/css" "$ASSETS/img" "$ASSETS/doc" "$DEST/"
install -m 0644 "$ASSETS/log.htm" "$DEST/log.htm"
# The backgrounds of the style sheet's temperature and humidity cells.
install -m 0644 "$ASSETS/tempMeter.svg" "$ASSETS/humidityMeter.svg" "$DEST/"

install -m 0644 "$DEB/jquery/jquery.js" "$DEST/js/jquery.js"
install -m 0644 "$DEB/jquery-ui/jquery-ui.js" "$DEST/js/jquery-ui.js"
install -m 0644 "$DEB/jquery-ui/ui/position.js" "$DEST/js/jquery.ui.position.js"
install -m 0644 "$DEB/jquery-ui/themes/base/jquery-ui.css" "$DEST/css/jquery-ui.css"
cp -R "$DEB/jquery-ui/themes/base/images" "$DEST/css/"
install -m 0644 "$DEB/chart.js/Chart.js" "$DEST/Chart.js"

install -m 0644 "$NPM/jquery-contextmenu/dist/jquery.contextMenu.js" "$DEST/js/jquery.contextMenu.js"
install -m 0644 "$NPM/jquery-contextmenu/dist/jquery.contextMenu.css" "$DEST/css/jquery.contextMenu.css"
cp -R "$NPM/jquery-contextmenu/dist/font" "$DEST/css/"
install -m 0644 "$NPM/smoothie/smoothie.js" "$DEST/js/smoothie.js"
