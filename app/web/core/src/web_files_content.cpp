// The built-in contents of the generated web files.  format.css is the
// style of every page; its size is part of what the program promises.
#include "web_files_content.h"

namespace webfiles {

namespace {

// A 144x144 icon. The frame rect is inset by 1 with stroke width 2, so its outer edge lands
// exactly on 0 and 144 and nothing is clipped. The open arc and the line share a white stroke of
// width 15 with round caps.
const char kLuBack[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="144" height="144" viewBox="0 0 144 144">)svg"
    R"svg(<rect x="1" y="1" width="142" height="142" fill="#EBEBED" stroke="#D3D3D3" stroke-width="2"/>)svg"
    R"svg(<polygon points="0,0 0,37 37,0" fill="#CD6A6A"/>)svg"
    R"svg(<path d="M111,72 A40,40 0 1,1 103,95" fill="none" stroke="#FFFFFF" stroke-width="15" stroke-linecap="round"/>)svg"
    R"svg(<line x1="50" y1="72" x2="111" y2="72" stroke="#FFFFFF" stroke-width="15" stroke-linecap="round"/>)svg"
    R"svg(</svg>)svg";

// The same check mark is drawn twice, first white at width 14, then green at width 9 on top, which
// leaves a white rim of 2.5 units on each side of the green.
const char kSubmit[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" id="svgCommit" viewBox="0 0 60 60">)svg"
    R"svg(<polyline points="8,32 24,48 52,14" fill="none" stroke="#FFFFFF" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>)svg"
    R"svg(<polyline points="8,32 24,48 52,14" fill="none" stroke="#62b01e" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/>)svg"
    R"svg(</svg>)svg";

// A plus drawn as one path of two subpaths, a vertical and a horizontal bar that cross at 8,8, the
// middle of the 16-unit view box.
const char kAdd[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M8,2 V14 M2,8 H14" stroke="#0000FF" stroke-width="3" fill="none"/>)svg"
    R"svg(</svg>)svg";

// The counterpart of kAdd: two diagonals from corner to corner inside a 3-unit margin.
const char kRemove[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" id="svgRemove" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M3,3 L13,13 M13,3 L3,13" stroke="#ff0000" stroke-width="3" fill="none"/>)svg"
    R"svg(</svg>)svg";

// Adjacent string literals join at compile time, so the fill argument must itself be a string
// literal; it lands between the quotes of fill="...". The radius of 15 plus half the 1-unit stroke
// reaches 15.5, inside the 16-unit half width of the 32x32 box.
#define OVRA_CIRCLE(fill)                                                                  \
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)svg" \
    R"svg(<circle cx="16" cy="16" r="15" stroke="#000000" stroke-width="1" fill=")svg" fill R"svg("/></svg>)svg"

// Each of these four expands to a complete SVG text that differs from the others only in its fill.
const char kCircleGreen[] = OVRA_CIRCLE("#00C000");
const char kCircleYellow[] = OVRA_CIRCLE("#FFD700");
// With fill "none" only the black outline is drawn.
const char kCircleNone[] = OVRA_CIRCLE("none");
const char kCircleRed[] = OVRA_CIRCLE("#E00000");
#undef OVRA_CIRCLE

// Header, content and footer take 6%, 77% and 15% of a body whose own overflow is hidden, so only
// the content and footer scroll. div.banner is fixed at calc(6% + 8px), just under the header. The
// clsCE rules build collapsible lists without script: the label toggles its hidden checkbox, the
// list after it grows from max-height 0 to 10000px over 0.5s, and the label's arrow turns 90
// degrees. The two meter cells load their backgrounds by URL under /web/.
const char kFormat[] = R"css(
/* the page styles */
html, body {
  margin: 0;
  padding: 0;
  height: 100%;
  overflow: hidden;
  font-family: Calibri, Arial, sans-serif;
}
#header {
  background-color: #747474;
  height: 6%;
  text-align: center;
  font-size: 20px;
}
.clsHeaderLink {
  color: #FFFFFF;
  font-family: Arial, sans-serif;
  text-decoration: none;
}
.clsHeaderElementSlected {
  background-color: #E0E0E0;
}
#content_container {
  background-color: #FFFFFF;
  height: 77%;
  padding-left: 2%;
  padding-right: 2%;
  overflow: auto;
}
#footer {
  height: 15%;
  text-align: center;
  overflow: auto;
  background: linear-gradient(to bottom, #FFFFFF, #BEBEBE);
}
#filedrag {
  display: none;
  font-weight: bold;
  text-align: center;
  padding: 1em 0;
  margin: 1em 0;
  color: #555555;
  border: 2px dashed #555555;
  border-radius: 7px;
  cursor: default;
}
#filedrag.hover {
  color: #FF0000;
  border-color: #FF0000;
  border-style: solid;
  box-shadow: inset 0 3px 4px #888888;
}
#progress p {
  display: block;
  width: 240px;
  padding: 2px 5px;
  margin: 2px 0;
  border: 1px inset #446;
  border-radius: 5px;
}
#progress p.success {
  background: #0c0 none 0 0 no-repeat;
}
#progress p.failed {
  background: #c00 none 0 0 no-repeat;
}
div.banner {
  position: fixed;
  top: calc(6% + 8px);
  right: 10px;
  max-width: 45%;
  z-index: 10;
  padding: 8px 12px;
  color: #FFFFFF;
  background-color: #8B0000;
  border: 1px solid #5A0000;
  border-radius: 4px;
  font-weight: bold;
}
.clsImgBuffered {
  display: inline-block;
  width: 20px;
  height: 20px;
  border-radius: 50%;
  background-color: #00FF00;
}
.clsImgNotBuffered {
  display: inline-block;
  width: 20px;
  height: 20px;
  border-radius: 50%;
  background-color: #FF0000;
}
.clsTxtVert {
  display: inline-block;
  transform: rotate(270deg);
  -webkit-transform: rotate(270deg);
  white-space: nowrap;
}
.clsCE {
  list-style: none;
  margin: 0;
  padding: 0;
}
.clsCE li {
  margin: 4px 0;
}
.clsCE label {
  display: block;
  cursor: pointer;
  font-weight: bold;
  padding: 4px 0;
}
.clsCE label::before {
  content: "\25B6";
  display: inline-block;
  margin-right: 6px;
  transition: transform 0.5s;
}
input.clsCEInput {
  display: none;
}
input.clsCEInput + label + ul,
input.clsCEInput + label + ol {
  max-height: 0;
  overflow: hidden;
  transition: max-height 0.5s;
}
input.clsCEInput:checked + label + ul,
input.clsCEInput:checked + label + ol {
  max-height: 10000px;
  transition: max-height 0.5s;
}
input.clsCEInput:checked + label::before {
  transform: rotate(90deg);
}
td.clsTempTd {
  background-image: url("/web/tempMeter.svg");
  background-repeat: no-repeat;
  background-position: center;
  background-size: contain;
  text-align: center;
}
td.clsHumidityTd {
  background-image: url("/web/humidityMeter.svg");
  background-repeat: no-repeat;
  background-position: center;
  background-size: contain;
  text-align: center;
}
table {
  border-collapse: collapse;
}
th, td {
  padding: 2px 6px;
  vertical-align: middle;
}
th {
  background-color: #E0E0E0;
  text-align: left;
}
tr:nth-child(even) td {
  background-color: #F4F4F4;
}
button, input[type="submit"] {
  cursor: pointer;
}
h1, h2, h3 {
  font-weight: normal;
  color: #404040;
  margin: 0.6em 0 0.3em 0;
}
h1 {
  font-size: 1.6em;
}
h2 {
  font-size: 1.3em;
}
h3 {
  font-size: 1.1em;
}
a {
  color: #2060A0;
}
a:hover {
  color: #CD6A6A;
}
input[type="text"], input[type="password"], select, textarea {
  font-family: inherit;
  font-size: 1em;
  padding: 1px 3px;
  border: 1px solid #A0A0A0;
  border-radius: 3px;
}
input[disabled], select[disabled] {
  color: #808080;
  background-color: #F0F0F0;
}
input[type="range"] {
  vertical-align: middle;
}
image, img {
  vertical-align: middle;
}
#footer table {
  margin: 0 auto;
}
#footer button {
  min-width: 3em;
  margin: 1px;
}
.clsFooterMsg {
  font-size: 0.9em;
  color: #303030;
}
.clsFooterVersion {
  font-size: 0.8em;
  color: #606060;
}
.clsWarning {
  color: #C00000;
  font-weight: bold;
}
.clsOk {
  color: #008000;
}
textarea {
  width: 100%;
  min-height: 6em;
}
pre {
  font-family: "DejaVu Sans Mono", monospace;
  font-size: 0.875em;
  white-space: pre-wrap;
}
.clsHidden {
  display: none;
}
.clsRight {
  text-align: right;
}
)css";

// SVG y grows downward, so both axes start at 60,360. The arrow marker has refX 9 of its 10 units,
// which puts each tip at the end of its line. The dashed guides cross at 520,120, where the blue
// curve ends and the red dot sits. Subscripts are tspans with baseline-shift "sub".
const char kDiagram[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="400" viewBox="0 0 800 400" font-family="Arial" font-size="20">)svg"
    R"svg(<defs><marker id="arrow" markerWidth="10" markerHeight="10" refX="9" refY="5" orient="auto">)svg"
    R"svg(<path d="M0,0 L10,5 L0,10 z" fill="#000000"/></marker></defs>)svg"
    R"svg(<line x1="60" y1="360" x2="780" y2="360" stroke="#000000" stroke-width="2" marker-end="url(#arrow)"/>)svg"
    R"svg(<line x1="60" y1="360" x2="60" y2="20" stroke="#000000" stroke-width="2" marker-end="url(#arrow)"/>)svg"
    R"svg(<text x="30" y="30">T</text><text x="770" y="390">t</text>)svg"
    R"svg(<line x1="60" y1="120" x2="760" y2="120" stroke="#606060" stroke-dasharray="8,6"/>)svg"
    R"svg(<text x="10" y="126">T<tspan baseline-shift="sub" font-size="14">u</tspan></text>)svg"
    R"svg(<line x1="60" y1="280" x2="760" y2="280" stroke="#606060" stroke-dasharray="8,6"/>)svg"
    R"svg(<text x="0" y="286">T<tspan baseline-shift="sub" font-size="14">min</tspan></text>)svg"
    R"svg(<line x1="300" y1="40" x2="300" y2="360" stroke="#606060" stroke-dasharray="8,6"/>)svg"
    R"svg(<text x="290" y="390">t<tspan baseline-shift="sub" font-size="14">d</tspan></text>)svg"
    R"svg(<line x1="520" y1="40" x2="520" y2="360" stroke="#606060" stroke-dasharray="8,6"/>)svg"
    R"svg(<text x="510" y="390">t<tspan baseline-shift="sub" font-size="14">u</tspan></text>)svg"
    R"svg(<path d="M60,320 C160,330 240,300 300,280 S440,140 520,120" fill="none" stroke="#2060A0" stroke-width="3"/>)svg"
    R"svg(<path d="M60,340 C200,345 380,330 520,300 S700,260 760,250" fill="none" stroke="#808080" stroke-width="3"/>)svg"
    R"svg(<circle cx="520" cy="120" r="8" fill="#FF0000"/>)svg"
    R"svg(</svg>)svg";

// Two dashed levels are drawn, green at y 70 and red at y 120; because y grows downward, the blue
// curve's point at y 140 lies below the red level. The step path along the bottom is low from x 92
// to x 166, with the word enabled printed to its right.
const char kIllumination[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="230" viewBox="0 0 300 230" font-family="Arial" font-size="14">)svg"
    R"svg(<line x1="40" y1="200" x2="290" y2="200" stroke="#000000" stroke-width="2"/>)svg"
    R"svg(<line x1="40" y1="200" x2="40" y2="10" stroke="#000000" stroke-width="2"/>)svg"
    R"svg(<text x="4" y="20">U<tspan baseline-shift="sub" font-size="10">Bat</tspan></text>)svg"
    R"svg(<line x1="40" y1="70" x2="290" y2="70" stroke="#008000" stroke-dasharray="6,4"/>)svg"
    R"svg(<text x="44" y="64">U<tspan baseline-shift="sub" font-size="10">On</tspan></text>)svg"
    R"svg(<line x1="40" y1="120" x2="290" y2="120" stroke="#C00000" stroke-dasharray="6,4"/>)svg"
    R"svg(<text x="44" y="114">U<tspan baseline-shift="sub" font-size="10">Off</tspan></text>)svg"
    R"svg(<path d="M40,40 L110,140 L190,50 L290,60" fill="none" stroke="#2060A0" stroke-width="2"/>)svg"
    R"svg(<path d="M40,215 H92 M92,215 V222 H166 V215 H290" fill="none" stroke="#000000" stroke-width="2"/>)svg"
    R"svg(<text x="180" y="228" font-size="10">enabled</text>)svg"
    R"svg(</svg>)svg";

} // namespace

// Built once, on the first call, as a function-local static and returned by reference. The name
// and content pointers refer to static arrays, so callers may keep them. The framing script entry
// also drops the leading line break of its raw string.
const std::vector<tGeneratedFile>& generatedFiles() {
    // format.css starts after the raw string's first line break.
    static const std::vector<tGeneratedFile> files = {
        {"luBack.svg", kLuBack},           {"submit.svg", kSubmit},           {"add.svg", kAdd},
        {"remove.svg", kRemove},           {"circleGreen.svg", kCircleGreen}, {"circleYellow.svg", kCircleYellow},
        {"circleNone.svg", kCircleNone},   {"circleRed.svg", kCircleRed},     {"format.css", kFormat + 1},
        {"diagram.svg", kDiagram},         {"illumination.svg", kIllumination},
        // the configuration page's frame editor
        {"pk_framing.js", kFramingJs + 1},
    };
    return files;
}

} // namespace webfiles
