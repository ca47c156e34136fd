#include "tAlsaControl.h"

#include <alsa/asoundlib.h>

#include <atomic>

namespace {

// ALSA's card list: every card that opens its control device.
class SystemCards : public tSoundCardSource {
public:
    std::vector<tSoundDevice> cards() override {
        std::vector<tSoundDevice> found;
        int card = -1;
        while (snd_card_next(&card) == 0 && card >= 0) {
            const std::string iface = "hw:" + std::to_string(card);
            snd_ctl_t* control = nullptr;
            if (snd_ctl_open(&control, iface.c_str(), 0) < 0) continue;
            snd_ctl_card_info_t* info = nullptr;
            if (snd_ctl_card_info_malloc(&info) == 0) {
                if (snd_ctl_card_info(control, info) == 0)
                    found.push_back(tSoundDevice{snd_ctl_card_info_get_name(info), iface, card});
                snd_ctl_card_info_free(info);
            }
            snd_ctl_close(control);
        }
        return found;
    }
};

std::atomic<tSoundCardSource*> installed{nullptr};

} // namespace

bool tAlsaControl::listDevices(tSoundDeviceList& list) {
    list.clear();
    SystemCards system;
    tSoundCardSource* source = installed.load();
    for (const tSoundDevice& device : (source ? source : &system)->cards()) list.add(device);
    return list.count() > 0;
}

void tAlsaControl::setCardSource(tSoundCardSource* source) { installed.store(source); }
