/*
 * Serves the frame layout page over AJAX. A request is either a read, marked by a "framedata"
 * string, or a store with the full layout. Every answer, accepted or refused, is the current
 * layout as JSON. parseLayout accepts a layout only as a whole. A store then replaces all frames,
 * saves the configuration and signals the image configuration change. layout builds the answer
 * from the device name, serial, rotated displays and stored frames.
 */
#include "webconfig/pk_wjx_frames.h"

#include <memory>

#include "core/dfi_ovra_log.h"
#include "core/tDisplayConfig.h"
#include "core/tDisplayUnitArray.h"
#include "json/tJson.h"
#include "web/mg_session.h"

namespace {

// An absent key yields def. A present key that is not an integer, or any value outside 0 ...
// 65535, fails.
bool number16(const tJson& item, const char* key, int64_t def, uint16_t* out) {
    int64_t v = def;
    if (item.has(key) && !item.getInt(key, v)) return false;
    if (v < 0 || v > 0xffff) return false;
    *out = static_cast<uint16_t>(v);
    return true;
}

} // namespace

// Returns false on the first malformed display or frame. Frames already appended to frames stay
// there, but answer never uses them after a failure.
bool pk_wjx_frames::parseLayout(const tJson& request, std::vector<tFrame>* frames) {
    if (!request.isObject() || !request.has("displays")) return false;
    const int displays = request.arraySize("displays");
    if (displays < 0) return false;
    for (int d = 0; d < displays; ++d) {
        tJson display;
        uint16_t logicalDisplay = 0;
        if (!request.arrayItem("displays", d, display) || !display.isObject() ||
            !number16(display, "Id", 0, &logicalDisplay))
            return false;
        // A display without a "frames" array contributes no frames.
        const int count = display.has("frames") ? display.arraySize("frames") : 0;
        if (count < 0) return false;
        for (int i = 0; i < count; ++i) {
            tJson item;
            tFrame f;
            bool removed = false;
            if (!display.arrayItem("frames", i, item) || !item.isObject()) return false;
            if (item.has("removed") && !item.getBool("removed", removed)) return false;
            if (item.has("Name") && !item.getString("Name", f.name)) return false;
            if (f.name.size() > kMaxNameLength) return false;
            if (!number16(item, "Id", 0, &f.id) || !number16(item, "left", 0, &f.left) ||
                !number16(item, "top", 0, &f.top) || !number16(item, "width", kDefaultSize, &f.width) ||
                !number16(item, "height", kDefaultSize, &f.height))
                return false;
            f.logicalDisplay = logicalDisplay;
            // The real-time timeout is not taken from the request; every frame gets
            // kRealtimeTimeout_s.
            f.realtimeTimeout_s = kRealtimeTimeout_s;
            // Removed frames are still validated, so a bad removed entry refuses the whole layout.
            if (!removed) frames->push_back(f);
        }
    }
    return true;
}

tString pk_wjx_frames::handleAjax(const char*, mg_connection* conn) {
    bool tooLong = false;
    const tString body = tWebServer::getPostContent(conn, kBodyLimit, &tooLong);
    // A store from another site's page would change the layout unseen.
    const bool sameOrigin = tWebServer::sameOrigin(conn);
    // A cross-origin request is handled as user 0.
    return answer(sameOrigin ? mg_session_getUserId(conn) : 0, body, tooLong);
}

tString pk_wjx_frames::answer(int user, const tString& body, bool bodyTooLong) {
    tJson request;
    const bool parsed = !bodyTooLong && request.parse(body) && request.isObject();
    tString kind;
    // A read needs only parseable JSON. It skips the rights check and changes nothing.
    if (parsed && request.getString("framedata", kind)) return layout();

    std::vector<tFrame> frames;
    if (bodyTooLong)
        dfi_ovra_log("wjxF: frame layout refused: longer than %u bytes", static_cast<unsigned>(kBodyLimit));
    else if (!parsed || !parseLayout(request, &frames))
        dfi_ovra_log("wjxF: frame layout refused: no valid layout");
    else if (!methods_->user_hasRight || !methods_->user_hasRight(user, rightConfig))
        dfi_ovra_log("wjxF: frame layout refused: user %d lacks the configuration right", user);
    else if (calls_.replaceFrames) {
        // A partial store is only logged. The configuration is still saved and the change
        // signalled.
        if (!calls_.replaceFrames(frames)) dfi_ovra_log("wjxF: not every frame could be stored");
        if (methods_->saveConfig) methods_->saveConfig("framing cfg");
        if (calls_.imgConfigChanged) calls_.imgConfigChanged();
    }
    return layout();
}

tString pk_wjx_frames::layout() const {
    tString name;
    tePkLang lang = PK_LANG_ENGLISH;
    float latitude = 0, longitude = 0;
    // If the device config cannot be read, the name is sent empty.
    if (!methods_->getGeneralDeviceConfig || !methods_->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude))
        name.clear();
    tJson answer;
    answer.set("Id", static_cast<int64_t>(methods_->getDeviceSerial ? methods_->getDeviceSerial() : 0));
    answer.set("Name", name);

    auto model = std::make_unique<tDisplayConfig>();
    // Without a display config or a selected software config, the answer carries only Id and Name.
    if (!methods_->dispCfg_getCopy || !methods_->dispCfg_getCopy(model.get())) return answer.getJson(false);
    tDisplaySoftwareConfiguration* sw = model->selectedHwConfig() ? model->selectedSwConfig() : nullptr;
    if (!sw) return answer.getJson(false);
    const int rotation = calls_.deviceRotation ? calls_.deviceRotation() : 0;
    const std::vector<tFrame> frames = calls_.frames ? calls_.frames() : std::vector<tFrame>();
    tJson displays = tJson::array();
    for (uint16_t j = 0; j < sw->count(); ++j) {
        // Widths and heights are those of the display after rotation by the device rotation.
        const tDisplayUnitArray turned = sw->get(j)->rotate(rotation);
        tJson display;
        display.set("Name", turned.name());
        display.set("Id", static_cast<int64_t>(j));
        display.set("width", static_cast<int64_t>(turned.resolutionX()));
        display.set("height", static_cast<int64_t>(turned.resolutionY()));
        tJson list = tJson::array();
        for (const tFrame& f : frames) {
            // Frames are grouped by their logical display number, which must equal the display's
            // position j in the software config.
            if (f.logicalDisplay != j) continue;
            tJson frame;
            frame.set("Name", f.name);
            frame.set("Id", static_cast<int64_t>(f.id));
            frame.set("left", static_cast<int64_t>(f.left));
            frame.set("top", static_cast<int64_t>(f.top));
            frame.set("width", static_cast<int64_t>(f.width));
            frame.set("height", static_cast<int64_t>(f.height));
            list.addToArray(nullptr, frame);
        }
        display.set("frames", list);
        displays.addToArray(nullptr, display);
    }
    answer.set("displays", displays);
    return answer.getJson(false);
}
