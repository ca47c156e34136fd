#include "volume_table.h"

#include <cstdint>

namespace webstatus {

namespace {

tStringList lines(const tString& text) {
    tStringList out;
    out.separateString(text, "\n");
    for (tString& line : out)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return out;
}

// df's block counts (1K blocks), in bytes of 1000 as the page always showed them.
int64_t blocksToBytes(const tString& field) {
    const int64_t blocks = field.toInt64Def(-1);
    if (blocks < 0 || blocks > INT64_MAX / 1000) return -1;
    return blocks * 1000;
}

} // namespace

std::vector<tVolumeRow> parseVolumes(const tString& df, const tString& mount) {
    const tStringList mountLines = lines(mount);
    std::vector<tVolumeRow> rows;
    for (tString line : lines(df)) {
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        tStringList fields;
        fields.separateString(line, " ");  // empty fields dropped: runs of blanks count as one
        // The root file system is listed whatever device holds it (a board's
        // card, a disk on other machines); the cards' other volumes as well.
        const bool rootMount = fields.size() > 5 && fields[5] == "/";
        if (!line.contains("root") && !line.contains("/dev/mmcblk") && !rootMount) continue;
        tVolumeRow row;
        row.size = fields.size() > 1 ? blocksToBytes(fields[1]) : -1;
        row.used = fields.size() > 2 ? blocksToBytes(fields[2]) : -1;
        row.mountPoint = fields.size() > 5 ? fields[5] : tString();
        // A card's partition mounted at "/" is the root file system too.
        row.label = line.contains("root") || row.mountPoint == "/" ? "root" : "work";
        const tString key = "on " + row.mountPoint + " type";
        for (const tString& m : mountLines)
            if (!row.mountPoint.empty() && m.contains(key.c_str())) row.systemType = m.strAfter(" type");
        rows.push_back(row);
    }
    return rows;
}

int64_t usedPercent(const tVolumeRow& row) {
    if (row.used < 0 || row.size <= 0) return -1;
    if (row.used > INT64_MAX / 100)  // only from a hostile df line: stay clear of overflow
        return static_cast<int64_t>(static_cast<double>(row.used) * 100.0 / static_cast<double>(row.size));
    return row.used * 100 / row.size;
}

} // namespace webstatus
