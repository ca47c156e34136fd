/*
 * Keeps the interfaces file as an ordered list of blocks: raw lines, allow-hotplug lines and
 * stanzas, each stanza owned by stanzas_. The constructor reads the file, and parse sorts its
 * logical lines into those blocks, moving known options into tNetworkInterface fields. After
 * parsing, each allow-hotplug name is tied to a stanza. content walks the blocks in order and
 * writes raw lines back as read. It rebuilds stanzas from their fields and hotplug lines from the
 * stanzas' current marks. save writes that text atomically, refusing when the file could not be
 * read.
 */
#include "pk_networkConfig.h"

#include <map>
#include <set>

#include "address_text.h"
#include "kt/log.h"
#include "kt/tFile.h"
#include "netsetup_files.h"
#include "settings_file.h"

namespace {

constexpr long kVersion = 10000;  // 1.0.0
const char* const kAccessPointOption = "access-point";

// Splits off the first blank-separated word; rest is what follows it,
// trimmed.
tString firstWord(const tString& line, tString* rest) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == tString::npos) {
        rest->clear();
        return tString();
    }
    size_t end = line.find_first_of(" \t", start);
    if (end == tString::npos) end = line.size();
    tString word = line.substr(start, end - start);
    *rest = tString(line.substr(end)).trim();  // rest may be line itself
    return word;
}

std::vector<tString> words(const tString& text) {
    std::vector<tString> out;
    tString rest = text;
    for (;;) {
        tString w = firstWord(rest, &rest);
        // The loop ends when no non-blank text is left. For example, "eth0 inet static" gives
        // three words.
        if (w.empty()) return out;
        out.push_back(w);
    }
}

// The file's logical lines: line breaks of either kind, and a backslash at
// the end of a line continuing it on the next.
std::vector<tString> logicalLines(const tString& text) {
    std::vector<tString> out;
    tString current;
    bool continued = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == tString::npos) end = text.size();
        tString line = text.substr(pos, end - pos);
        pos = end + 1;
        // Dropping a trailing carriage return makes CRLF files split like LF ones. A final "\n"
        // adds no empty line, because the loop stops when pos reaches the end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (continued) {
            // Only continuation lines are trimmed, and each joins with one blank. For example, "a
            // \" followed by "   b" becomes "a  b".
            current += " " + line.trim();
        } else {
            current = line;
        }
        continued = !current.empty() && current.back() == '\\';
        if (continued) {
            current.pop_back();
            continue;
        }
        out.push_back(current);
    }
    // A backslash on the last line still yields that line, without the backslash.
    if (continued) out.push_back(current);
    return out;
}

// These keywords end any open stanza. The "allow-" prefix covers allow-hotplug and its kin.
bool isTopLevel(const tString& keyword) {
    return keyword == "iface" || keyword == "auto" || keyword == "mapping" || keyword == "source" ||
           keyword == "source-directory" || keyword == "rename" || keyword == "no-auto-down" ||
           keyword == "no-scripts" || keyword.startsWith("allow-");
}

} // namespace

// One piece of the file in its place: lines kept as read, an
// "allow-hotplug" line, or a stanza.
struct pk_networkConfig::Block {
    enum Kind { Raw, Hotplug, Stanza } kind;
    Block(Kind k, const tString& t, std::vector<tString> n, tNetworkInterface* s)
        : kind(k), text(t), names(std::move(n)), stanza(s) {}

    tString text;                      // Raw
    std::vector<tString> names;        // Hotplug
    tNetworkInterface* stanza = nullptr;  // Stanza, owned by stanzas_
    // Hotplug: per name, the stanza it marks (null: none).  The name stays
    // on this line while the stanza keeps that mark.
    std::vector<const tNetworkInterface*> marks;
};

pk_networkConfig::pk_networkConfig() : pk_networkConfig(netsetup::interfacesFile()) {}

// READ parses the text, and UNREADABLE marks the model so that save refuses. Any other outcome
// leaves an empty model that can still be saved.
pk_networkConfig::pk_networkConfig(const tString& path) : path_(path) {
    tString text;
    const netsetup::tSettingsRead read = netsetup::readSettingsFile(path_, kMaxFileBytes, text);
    readable_ = read != netsetup::tSettingsRead::UNREADABLE;
    if (read == netsetup::tSettingsRead::READ) parse(text);
}

pk_networkConfig::~pk_networkConfig() = default;

long pk_networkConfig::version() { return kVersion; }

tString pk_networkConfig::getIpDotted(uint32_t address) { return netsetup::ipv4Text(address); }

tString pk_networkConfig::getMacDotted(uint64_t address) {
    uint8_t bytes[6];
    // Byte 0 takes bits 40 to 47, so bits above 48 are dropped. For example, 0x001a2b3c4d5e gives
    // 00:1a:2b:3c:4d:5e.
    for (int i = 0; i < 6; ++i) bytes[i] = uint8_t(address >> (8 * (5 - i)));
    return netsetup::hardwareText(bytes, sizeof bytes);
}

void pk_networkConfig::parse(const tString& text) {
    tNetworkInterface* stanza = nullptr;
    bool accessPoint = false;
    bool inMapping = false;  // a mapping's own lines follow it
    // finishStanza runs at every top-level keyword and once at the end. "access-point yes" under
    // "iface wlan0 inet static" makes an access point. Under a dhcp stanza, the mark becomes an
    // ordinary option.
    auto finishStanza = [&]() {
        if (stanza && accessPoint) {
            // Only a static stanza is an access point; elsewhere the mark is an option like any other.
            if (stanza->isStatic()) {
                stanza->setMethod(tNetworkInterface::eMethodAccessPoint);
            } else {
                stanza->addOtherOption(tString(kAccessPointOption) + " yes");
            }
        }
        stanza = nullptr;
        accessPoint = false;
    };
    auto keep = [&](const tString& line) {
        std::unique_ptr<Block> b(new Block{Block::Raw, line, {}, nullptr});
        blocks_.push_back(std::move(b));
    };

    // number counts logical lines, so after a continued line the logged numbers fall behind the
    // physical ones.
    unsigned number = 0;
    for (const tString& line : logicalLines(text)) {
        ++number;
        tString rest;
        const tString keyword = firstWord(line, &rest);
        if (keyword.empty() || keyword[0] == '#') {
            // Blank and comment lines do not end a stanza, but they become raw blocks after the
            // stanza's block. A comment inside a stanza is therefore written after all of that
            // stanza's options.
            keep(line);
            continue;
        }
        if (isTopLevel(keyword)) {
            finishStanza();
            inMapping = keyword == "mapping";
        }
        if (keyword == "iface") {
            const std::vector<tString> w = words(rest);
            // For example, "iface eth0 inet" is kept raw. Because finishStanza already cleared
            // stanza, the options that follow are kept raw and logged too.
            if (w.size() != 3) {
                kt::logf("netsetup: %s:%u: iface line not of the form \"iface name family method\" kept as it stands",
                         path_.c_str(), number);
                keep(line);
                continue;
            }
            stanza = newStanza(w[0]);
            // The protocol and the other method are set directly, as a friend class may. setMethod
            // takes only the three methods a page can choose, while the file may name any family
            // or method.
            stanza->protocol_ = w[1];
            if (w[2] == "dhcp") {
                stanza->setMethod(tNetworkInterface::eMethodDhcp);
            } else if (w[2] == "static") {
                stanza->setMethod(tNetworkInterface::eMethodStatic);
            } else {
                stanza->method_ = tNetworkInterface::eMethodOther;
                stanza->otherMethod_ = w[2];
            }
            continue;
        }
        if (keyword == "allow-hotplug") {
            // allow-hotplug is top-level, so any open stanza was already finished before this
            // block is added.
            std::unique_ptr<Block> b(new Block{Block::Hotplug, line, words(rest), nullptr});
            blocks_.push_back(std::move(b));
            continue;
        }
        if (isTopLevel(keyword) || !stanza) {
            // A mapping's own lines follow it with no stanza open, and they are kept without a log
            // line.
            if (!isTopLevel(keyword) && !inMapping) kt::logf("netsetup: %s:%u: option outside an interface kept as it stands", path_.c_str(), number);
            keep(line);
            continue;
        }
        // An option of the stanza; a second one of a kind is kept as it stands.
        struct Field {
            const char* name;
            const tString& (tNetworkInterface::*get)() const;
            bool (tNetworkInterface::*set)(const tString&);
        };
        // This table only matches keywords. content writes the known options in its own fixed
        // order, so their order in the file is not kept.
        static const Field fields[] = {
            {"address", &tNetworkInterface::address, &tNetworkInterface::setAddress},
            {"netmask", &tNetworkInterface::netmask, &tNetworkInterface::setNetmask},
            {"network", &tNetworkInterface::network, &tNetworkInterface::setNetwork},
            {"gateway", &tNetworkInterface::gateway, &tNetworkInterface::setGateway},
            {"broadcast", &tNetworkInterface::broadcast, &tNetworkInterface::setBroadcast},
            {"pointopoint", &tNetworkInterface::pointToPoint, &tNetworkInterface::setPointToPoint},
            {"hwaddress", &tNetworkInterface::hwAddress, &tNetworkInterface::setHwAddress},
            {"wpa-ssid", &tNetworkInterface::wpaSsid, &tNetworkInterface::setWpaSsid},
            {"wpa-psk", &tNetworkInterface::wpaPsk, &tNetworkInterface::setWpaPsk},
        };
        const Field* field = nullptr;
        for (const Field& f : fields) {
            if (keyword == f.name) field = &f;
        }
        if (field && (stanza->*field->get)().empty() && !rest.empty()) {
            (stanza->*field->set)(rest);
        } else if (keyword == "post-up" && !rest.empty()) {
            stanza->addPostUp(rest);
        } else if (keyword == kAccessPointOption && rest == "yes" && !accessPoint) {
            accessPoint = true;
        } else {
            stanza->addOtherOption(rest.empty() ? keyword : tString(keyword + " " + rest));
        }
    }
    finishStanza();

    // A name on an allow-hotplug line marks the first stanza of that name;
    // the stanza writes its own mark from then on.
    std::map<tString, tNetworkInterface*> firstOfName;
    // emplace keeps the first stanza of each name, because later stanzas with the same name do not
    // replace it.
    for (const auto& s : stanzas_) firstOfName.emplace(s->name(), s.get());
    for (const auto& b : blocks_) {
        if (b->kind != Block::Hotplug) continue;
        for (const tString& name : b->names) {
            const tNetworkInterface* mark = nullptr;
            auto it = firstOfName.find(name);
            // A stanza takes only one mark. If a name appears on two allow-hotplug lines, the
            // second gets a null mark and is always written as read. A refused setHotplug also
            // leaves the mark null.
            if (it != firstOfName.end() && it->second->hotplug().empty() && it->second->setHotplug(name)) {
                mark = it->second;
            }
            b->marks.push_back(mark);
        }
    }
}

// The stanza and its block are created together. unique_ptr keeps the stanza's address stable
// while both vectors grow.
tNetworkInterface* pk_networkConfig::newStanza(const tString& name) {
    stanzas_.emplace_back(new tNetworkInterface(name));
    std::unique_ptr<Block> b(new Block{Block::Stanza, tString(), {}, stanzas_.back().get()});
    blocks_.push_back(std::move(b));
    return stanzas_.back().get();
}

tNetworkInterface* pk_networkConfig::getInterface(const tString& name, bool create) {
    tNetworkInterface* any = nullptr;
    for (const auto& s : stanzas_) {
        if (s->name() != name) continue;
        // An inet stanza is preferred. Otherwise the first stanza of that name in another family,
        // such as inet6, is returned, and create adds nothing.
        if (s->isProtocolInet()) return s.get();
        if (!any) any = s.get();
    }
    if (any || !create) return any;
    // A name that could break the file's lines gets no stanza.
    if (name.empty() || words(name).size() != 1 || name.find_first_of("\r\n#") != tString::npos) {
        kt::logf("netsetup: no stanza for an interface name of that form");
        return nullptr;
    }
    // A new stanza is set apart by one blank line, unless the file is empty or already ends in a
    // blank raw line.
    if (!blocks_.empty() && !(blocks_.back()->kind == Block::Raw && blocks_.back()->text.trim().empty())) {
        std::unique_ptr<Block> gap(new Block{Block::Raw, tString(), {}, nullptr});
        blocks_.push_back(std::move(gap));
    }
    return newStanza(name);
}

tString pk_networkConfig::content() const {
    // Stanzas whose mark an allow-hotplug line of the file still writes.
    std::set<const tNetworkInterface*> markedOnALine;
    for (const auto& b : blocks_) {
        if (b->kind != Block::Hotplug) continue;
        for (size_t i = 0; i < b->names.size(); ++i) {
            // A stanza counts as written when the line holding its mark still names its current
            // hotplug value.
            if (b->marks[i] && b->marks[i]->hotplug() == b->names[i]) markedOnALine.insert(b->marks[i]);
        }
    }
    tString out;
    for (const auto& b : blocks_) {
        switch (b->kind) {
        case Block::Raw:
            out += b->text + "\n";
            break;
        case Block::Hotplug: {
            tString names;
            for (size_t i = 0; i < b->names.size(); ++i) {
                // A name whose stanza changed or cleared its hotplug drops off this line. The line
                // itself is skipped when no names remain.
                if (!b->marks[i] || b->marks[i]->hotplug() == b->names[i]) names += " " + b->names[i];
            }
            if (!names.empty()) out += "allow-hotplug" + names + "\n";
            break;
        }
        case Block::Stanza: {
            const tNetworkInterface& s = *b->stanza;
            // For example, after setHotplug("wlan1") on a stanza marked by "allow-hotplug wlan0",
            // a fresh "allow-hotplug wlan1" line is written just above its iface line.
            if (!s.hotplug().empty() && !markedOnALine.count(&s)) out += "allow-hotplug " + s.hotplug() + "\n";
            // An access point is written as static plus the "access-point yes" option, which parse
            // reads back as an access point.
            const tString method = s.isAccessPoint() ? tString(tNetworkInterface::methodName(tNetworkInterface::eMethodStatic))
                                                     : s.methodName();
            out += "iface " + s.name() + " " + s.protocol() + " " + method + "\n";
            const std::pair<const char*, const tString*> options[] = {
                {"address", &s.address()},     {"netmask", &s.netmask()},       {"network", &s.network()},
                {"broadcast", &s.broadcast()}, {"gateway", &s.gateway()},       {"pointopoint", &s.pointToPoint()},
                {"hwaddress", &s.hwAddress()}, {"wpa-ssid", &s.wpaSsid()},      {"wpa-psk", &s.wpaPsk()},
            };
            for (const auto& o : options) {
                if (!o.second->empty()) out += tString("    ") + o.first + " " + *o.second + "\n";
            }
            if (s.isAccessPoint()) out += tString("    ") + kAccessPointOption + " yes\n";
            for (const tString& o : s.otherOptions()) out += "    " + o + "\n";
            for (const tString& c : s.postUp()) out += "    post-up " + c + "\n";
            break;
        }
        }
    }
    return out;
}

bool pk_networkConfig::save(const tString& path) {
    const tString target = path.empty() ? path_ : path;
    // Saving is refused even for another target, since the model would lack the unread file's
    // contents.
    if (!readable_) {
        kt::logf("netsetup: %s was not read, so it is not written", path_.c_str());
        return false;
    }
    const tString text = content();
    // A Wi-Fi key is as good as the passphrase: only root may read it then.
    bool secret = false;
    // One stanza with a WPA key is enough to make the whole file 0600.
    for (const auto& s : stanzas_) secret = secret || !s->wpaPsk().empty();
    if (!tFile::writeFileAtomic(target.c_str(), text.data(), text.size(), secret ? 0600 : 0644)) {
        kt::logf("netsetup: %s cannot be written", target.c_str());
        return false;
    }
    return true;
}
