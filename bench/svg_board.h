/*
 * Builds the inputs of the SVG benchmarks. iconPng draws a 96 x 64 picture from filled rectangles
 * and encodes it as a PNG. boardSvg writes a 1600 x 1200 SVG made of a header bar, eight rows
 * (each an image, three texts and a rule) and a rounded footer box. The caller base64-encodes the
 * icon for the inline images, and the rows that reference icon.png need that file saved beside the
 * SVG.
 */
#pragma once
// The departure-board-like SVG of the SVG benchmarks (text, rules,
// rectangles, embedded and referenced PNG icons) at 1600x1200, and its icon.
#include <string>

#include "kt/tBlob.h"
#include "tImage.h"

namespace bench {

// A 96 x 64 icon as a PNG blob.
inline tBlob iconPng() {
    tImage icon(96, 64);
    // The body spans x 4..92 and y 8..52, which leaves a 4-pixel margin at each side.
    icon.setColorToArea(4, 8, 88, 44, 0xFF14388Cu);
    // Six 10-wide panels start every 14 pixels, at x 10, 24, ..., 80; the last one ends at 90,
    // inside the body.
    for (int k = 0; k < 6; ++k) icon.setColorToArea(10 + k * 14, 14, 10, 14, 0xFFE6E6E6u);
    // Two 16 x 10 blocks begin at y 52, where the body ends, and reach y 62.
    icon.setColorToArea(16, 52, 16, 10, 0xFF0A0A0Au);
    icon.setColorToArea(64, 52, 16, 10, 0xFF0A0A0Au);
    tBlob blob;
    icon.savePngToBlob(&blob);
    return blob;
}

inline std::string boardSvg(const std::string& inlineIcon, bool empty) {
    std::string s = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1600\" height=\"1200\">\n";
    // The empty variant keeps the same root element and canvas size, so only the content differs
    // between the two documents.
    if (empty) return s + "</svg>\n";
    s += "<defs><style type=\"text/css\"><![CDATA[@font-face { font-family: 'DejaVu Sans'; "
         "src: url('DejaVuSans.ttf') format('truetype'); }]]></style></defs>\n"
         "<rect x=\"0\" y=\"0\" width=\"1600\" height=\"140\" fill=\"#000\"/>\n"
         "<text x=\"40\" y=\"100\" font-family=\"DejaVu Sans\" font-size=\"72px\" fill=\"#fff\">Rathaus</text>\n"
         "<text x=\"1560\" y=\"100\" font-family=\"DejaVu Sans\" font-size=\"72px\" fill=\"#fff\" "
         "text-anchor=\"end\">12:34</text>\n";
    const char* lines[] = {"42", "7", "112", "N3", "X30", "5", "18", "210"};
    const char* destinations[] = {"Hauptbahnhof", "Zoo", "Flughafen Terminal 2", "Nordfriedhof",
                                  "Messe Ost", "Klinikum", "Universit\xC3\xA4t", "Am Stadtpark"};
    // Row baselines run 200, 310, ..., 970, and the last rule ends at 997, above the footer box at
    // 1100.
    for (int i = 0; i < 8; ++i) {
        const int y = 200 + i * 110;
        // Even rows carry the PNG as a data URI, and odd rows name icon.png relative to the
        // document.
        const std::string icon = (i % 2) ? "icon.png" : "data:image/png;base64," + inlineIcon;
        s += "<image x=\"40\" y=\"" + std::to_string(y - 56) + "\" width=\"96\" height=\"64\" xlink:href=\"" + icon +
             "\"/>\n";
        s += "<text x=\"170\" y=\"" + std::to_string(y) + "\" font-family=\"DejaVu Sans\" font-size=\"56px\" "
             "fill=\"#000\">" + lines[i] + "</text>\n";
        s += "<text x=\"360\" y=\"" + std::to_string(y) + "\" font-family=\"DejaVu Sans\" font-size=\"56px\" "
             "fill=\"#000\">" + destinations[i] + "</text>\n";
        // Minutes grow by 3 per row: 2, 5, ..., 23.
        s += "<text x=\"1560\" y=\"" + std::to_string(y) + "\" font-family=\"DejaVu Sans\" font-size=\"56px\" "
             "fill=\"#000\" text-anchor=\"end\">" + std::to_string(2 + i * 3) + " min</text>\n";
        s += "<rect x=\"40\" y=\"" + std::to_string(y + 24) + "\" width=\"1520\" height=\"3\" fill=\"#000\"/>\n";
    }
    s += "<rect x=\"40\" y=\"1100\" width=\"1520\" height=\"80\" rx=\"12\" ry=\"12\" fill=\"#ddd\"/>\n"
         "<text x=\"800\" y=\"1155\" font-family=\"DejaVu Sans\" font-size=\"40px\" fill=\"#000\" "
         "text-anchor=\"middle\">Ersatzverkehr zwischen Rathaus und Zoo ab Montag</text>\n</svg>\n";
    return s;
}

} // namespace bench
