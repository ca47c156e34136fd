// Loading long lists from XML: departure lists, timetable routes and layouts
// of many entries; and writing a long departure list back.  Each list is walked once, so the time grows with its
// length; the positional road that fetched item i with "item[i]" (and
// scanned the list for repeats) runs beside it on short lists for
// comparison, and its time grows with the square of the length.
//
// Target: 100,000 departures load in well under a second.  The first load
// in a process also pays for growing the heap by the parsed document (about
// 150 MB for 100,000 departures); where page faults are costly (a virtual
// machine) that alone takes seconds.  The departures are therefore loaded in
// five repetitions: the median is the load as a sign reloading its list
// sees it, the maximum the first load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CLayout.h"
#include "kt/tXML.h"
#include "tDpiData.h"
#include "tImageFreetype.h"
#include "tTafoXml.h"

namespace {

// A directory of its own for the generated documents; removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/xml_readers_bench_XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir;
};

const ScratchDir& scratch() {
    static ScratchDir d;
    return d;
}

// n departures, all different (a repeat would shorten the list).
std::string departureFile(int n) {
    const std::string name = "departures_" + std::to_string(n) + ".xml";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dpi ver=\"1.1\"><time>10:00</time>"
                      "<location city=\"G\xC3\xB6rlitz\" district=\"Mitte\"/><departures>\n";
    for (int i = 0; i < n; ++i) {
        xml += "<departure lineShort=\"" + std::to_string(i % 97) + "\" destination=\"Ziel " + std::to_string(i) +
               "\" timeMinutes=\"" + std::to_string(i % 60) + "\" cat=\"1\" jid=\"J" + std::to_string(i) + "\"/>\n";
    }
    return scratch().write(name, xml + "</departures></dpi>\n");
}

// The reader as it was: a count, then five positional queries per
// departure, and each departure checked against the whole list so far.
unsigned loadPositionally(const std::string& path) {
    tXML xml;
    tDpiData data;
    if (!xml.openFile(path.c_str())) return 0;
    const int n = xml.GetXCnt("/dpi/departures/departure");
    for (int i = 1; i <= n; ++i) {
        const tString line = xml.GetXAttrUTF8("lineShort", "/dpi/departures/departure[%i][@lineShort]", i);
        const tString destination = xml.GetXAttrUTF8("destination", "/dpi/departures/departure[%i][@destination]", i);
        const tString time = xml.GetXAttrUTF8("timeMinutes", "/dpi/departures/departure[%i][@timeMinutes]", i);
        const tString jid = xml.GetXAttrUTF8("jid", "/dpi/departures/departure[%i][@jid]", i);
        const tString cat = xml.GetXAttrUTF8("cat", "/dpi/departures/departure[%i]", i);
        data.addDeparture(line, destination, time, false, tDpiData::parseCategory(cat), jid);
    }
    return data.getDepartureCount();
}

void DeparturesOneWalk(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string path = departureFile(n);
    for (auto _ : state) {
        tDpiData data(path);
        if (data.getDepartureCount() != unsigned(n)) state.SkipWithError("departures lost");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DeparturesOneWalk)->Arg(1000)->Arg(10000)->Arg(100000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

// Writing the list back as XML, each departure through its own node.
void DeparturesWrite(benchmark::State& state) {
    const int n = int(state.range(0));
    tDpiData data(departureFile(n));
    for (auto _ : state) {
        tBlob blob;
        if (!data.getXml("departures.xml", &blob) || blob.size() < size_t(n)) state.SkipWithError("nothing written");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DeparturesWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void DeparturesPositional(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string path = departureFile(n);
    for (auto _ : state) {
        if (loadPositionally(path) != unsigned(n)) state.SkipWithError("departures lost");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DeparturesPositional)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void TimetableStations(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AFP><Plan><Perlgr><PSWeg>\n";
    for (int i = 0; i < n; ++i) {
        xml += "<Perle><HptName>Halt " + std::to_string(i) + "</HptName><Minute>" + std::to_string(i % 90) +
               "</Minute><PKstCod>NACH</PKstCod></Perle>\n";
    }
    const std::string path = scratch().write("timetable_" + std::to_string(n) + ".xml", xml + "</PSWeg></Perlgr></Plan></AFP>\n");
    for (auto _ : state) {
        tXML doc;
        doc.openFile(path.c_str());
        tTafoXml timetable;
        timetable.readFromTafoXml(&doc);
        timetable.selectPlan(0);
        if (timetable.getStationListCnt() != unsigned(n)) state.SkipWithError("stations lost");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(TimetableStations)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A column of n texts (about 80 bytes each: 10,000 make a layout of 800 KB);
// the tree is built, not drawn.
void LayoutEntries(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xLayout><metaData src=\"data.xml\"/>"
                      "<entry type=\"column\">\n";
    for (int i = 0; i < n; ++i)
        xml += "<entry type=\"text\" height=\"1\" description=\"e" + std::to_string(i) + "\"><src value=\"v\"/></entry>\n";
    scratch().write("data.xml", "<data/>");
    const std::string path = scratch().write("layout_" + std::to_string(n) + ".xml", xml + "</entry></xLayout>\n");
    tImageFreetype canvas(100, 100);
    for (auto _ : state) {
        CLayout layout(scratch().dir, scratch().dir + "/fonts", path, "", &canvas);
        if (layout.childCount() != 1 || layout.child(0)->childCount() != size_t(n)) state.SkipWithError("entries lost");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(LayoutEntries)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
