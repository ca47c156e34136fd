// The sign as a whole: ovra on the simulated board with two 1280 x 960
// panels (one 1280 x 1920 display), its central server the protocol test
// server.
//   latency: a new 1280 x 1920 picture sent as an image message, then a
//     "showFile" task; milliseconds from sending the task to the refresh
//     engine handing the first framebuffer of that task's picture to the
//     e-paper library (the start of the panel transfer; the target is at
//     most 100) and to both panels' pictures written.  The first picture
//     after start is measured over several starts of the program.
//   memory: ovra's resident set after start, and after each of a number of
//     new 1280 x 1920 pictures was rendered into the frame buffer cache; the
//     growth per picture beside the 1.2 MB a picture's two panel
//     framebuffers (4 bits a pixel) hold.
//   bench_sign_latency_memory [rounds] [pictures] [starts]
// Prints two Markdown tables.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "ovra_process.h"
#include "peer_timing.h"
#include "photo_picture.h"
#include "pk_testServer.h"
#include "protocol/pk_messages.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kW = 1280, kH = 960;
constexpr int kWaitMs = 20000;
// coreutils' stdbuf library: the program's log lines reach its output file
// as they are written, so their arrival times the steps.
const std::string kLineBuffered = "/usr/libexec/coreutils/libstdbuf.so";
// Logged straight away when the refresh engine hands the first port's
// framebuffer to the e-paper library, which starts sending it (the
// library's own lines reach the log later, through the event queue).
const char* kTransferStart = "lub3: assign framebuffer to epdc";

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// VmRSS of a process in MiB, -1 when unreadable.
double rssMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// What the program has written to its output file since the last call (at
// first: since the object was made).  Each call reads only what was
// appended, so polling it every millisecond takes next to nothing from the
// two cores the program runs on (reading the whole log each time took a
// good part of one).
class OutputTail {
public:
    explicit OutputTail(const std::string& path) : in_(path, std::ios::binary) { in_.seekg(0, std::ios::end); }
    std::string read() {
        in_.clear();  // past the last end
        std::string text;
        char block[1 << 16];
        while (in_.read(block, sizeof block) || in_.gcount() > 0) text.append(block, size_t(in_.gcount()));
        return text;
    }

private:
    std::ifstream in_;
};

// Polls every millisecond until done() holds; milliseconds since t0, or -1
// after the limit.
template <class Done>
double waitFor(Clock::time_point t0, Done done) {
    while (msSince(t0) < kWaitMs) {
        if (done()) return msSince(t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

int64_t modifiedNs(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return 0;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class Sign {
public:
    Sign() : work_(dir_.dir("work")), panels_(dir_.dir("panels")), output_(dir_.name("out.txt")) {
        dir_.dir("root/tmp");
        ovra::writePanelFiles(work_);
    }
    bool start() {
        if (!server_.start(0)) return false;
        dir_.file("work/cfg.xml", "<?xml version=\"1.0\"?>\n<ovra>\n  <device timezone=\"UTC\"/>\n"
                                  "  <serverConnection server=\"127.0.0.1\" port=\"" +
                                      std::to_string(server_.port()) + "\"/>\n</ovra>\n");
        ovra_ = std::make_unique<e2e::OvraProcess>(
            std::vector<std::string>{"-path" + work_},
            std::vector<std::string>{"OVRA_ROOT=" + dir_.path() + "/root", "OVRA_CFG_WAIT_MS=1000", "OVRA_SIM_BOARD=1",
                                     "OVRA_WEB_PORTS=0", "OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33",
                                     "OVRA_SIM_EPDC_OUT=" + panels_, "LD_PRELOAD=" + kLineBuffered, "_STDBUF_O=L"},
            output_);
        return ovra_->started() && ovra_->waitForOutput("main: app.inited", kWaitMs) &&
               server_.waitForDevice(kWaitMs);
    }
    ~Sign() {
        ovra_.reset();
        server_.stop();
    }
    pid_t pid() const { return ovra_->pid(); }
    std::string output() const { return ovra_->output(); }
    OutputTail tail() const { return OutputTail(output_); }
    std::string panel(unsigned port) const { return panels_ + "/panel" + std::to_string(port) + ".png"; }
    const std::string& work() const { return work_; }

    bool sendPicture(tImage& picture, uint32_t id) {
        const std::string path = dir_.name("send.png");
        tBlob png;
        if (!picture.savePng(path) || !png.loadFromFile(path.c_str())) return false;
        pk_messageImage image(4);
        tBlob reply;
        return image.addFile(id, "picture", "image/png", png) &&
               server_.request(image, pk_protocol::kAddressBroadcast, 30, reply);
    }
    bool showFile(uint32_t id) {
        pk_messageGenericReq task(4);
        task.set("json", "{\"action\":\"handleTask\",\"task\":\"showFile\",\"filename\":\"image_id" +
                             std::to_string(id) + ".png\",\"frm\":0,\"id\":" + std::to_string(id) + "}");
        tBlob reply;
        return server_.request(task, pk_protocol::kAddressBroadcast, 30, reply);
    }

private:
    testsupport::TempDir dir_{"sign_bench"};
    std::string work_, panels_, output_;
    pk_testServer server_;
    std::unique_ptr<e2e::OvraProcess> ovra_;
};


// One picture sent and shown: milliseconds from sending "showFile" to the
// transfer start of that task's picture and to both panels written (-1: not
// seen in time).  The transfer start counted is the first after the line
// with which the engine takes this task ("added update task", naming the
// picture's file): a transfer of another picture already under way does not
// count.
bool showRound(Sign& sign, uint32_t id, bool cached, double* transfer, double* panels) {
    tImage picture;
    makePhotoPicture(picture, kW, 2 * kH, id);
    if (!sign.sendPicture(picture, id)) {
        std::fprintf(stderr, "the picture was not taken\n");
        return false;
    }
    if (cached) std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the cache's scan renders it
    OutputTail log = sign.tail();
    const std::string taskLine = "image_id" + std::to_string(id) + ".png, omit img comp";
    std::string text;
    size_t taskAt = std::string::npos;
    const int64_t before[2] = {modifiedNs(sign.panel(0)), modifiedNs(sign.panel(1))};
    // The task goes out on its own thread: the answer may come after the
    // panels were written.  One poll every millisecond notes when each step
    // was first seen.
    const auto t0 = Clock::now();
    bool answered = false;
    std::thread request([&] { answered = sign.showFile(id); });
    waitFor(t0, [&] {
        text += log.read();
        if (taskAt == std::string::npos) taskAt = text.find(taskLine);
        if (*transfer < 0 && taskAt != std::string::npos && text.find(kTransferStart, taskAt) != std::string::npos)
            *transfer = msSince(t0);
        if (*panels < 0 && modifiedNs(sign.panel(0)) != before[0] && modifiedNs(sign.panel(1)) != before[1])
            *panels = msSince(t0);
        return *transfer >= 0 && *panels >= 0;
    });
    request.join();
    if (!answered) std::fprintf(stderr, "showFile was not answered\n");
    if (*transfer < 0) std::fprintf(stderr, "no transfer start after the task for image_id%u.png\n", id);
    return answered;
}

// A started sign, its start-up work settled; null when it did not start.
std::unique_ptr<Sign> startedSign() {
    auto sign = std::make_unique<Sign>();
    if (!sign->start()) {
        std::fprintf(stderr, "ovra did not start:\n%s\n", sign->output().c_str());
        return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up work settles
    return sign;
}

// "72 ms (65-80)": median and quartiles; "not seen" when a round missed it.
std::string spreadText(const std::vector<double>& ms) {
    if (ms.empty() || *std::min_element(ms.begin(), ms.end()) < 0) return "not seen in time";
    const bench::Spread s = bench::spreadOf(ms);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f ms (%.0f-%.0f)", s.median, s.low, s.high);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
    const int starts = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    std::unique_ptr<Sign> sign = startedSign();
    if (!sign) return 1;
    const double rssStart = rssMb(sign->pid());

    // Round 0 is the first picture after start (the panels' first
    // initialisation); then pictures alternate between shown at once, as the
    // server does after sending one, and shown once the cache has rendered it.
    std::vector<double> toTransfer[2], toPanels[2], coldTransfer, coldPanels;
    uint32_t id = 100;
    for (int r = 0; r <= 2 * rounds; ++r, ++id) {
        const bool cached = r > 0 && r % 2 == 0;
        double transfer = -1, panels = -1;
        if (!showRound(*sign, id, cached, &transfer, &panels)) return 1;
        if (r == 0) {
            coldTransfer.push_back(transfer);
            coldPanels.push_back(panels);
        } else {
            toTransfer[cached].push_back(transfer);
            toPanels[cached].push_back(panels);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the road is idle again
    }
    const double rssShown = rssMb(sign->pid());

    // New pictures dropped into the work directory, each rendered by the
    // cache's own scan.
    for (int n = 0; n < pictures; ++n) {
        tImage picture;
        makePhotoPicture(picture, kW, 2 * kH, 1000 + n);
        const std::string name = "memory" + std::to_string(n) + ".png";
        const std::string temp = sign->work() + "/.memory.tmp";
        OutputTail log = sign->tail();
        std::string text;
        if (!picture.savePng(temp) || !tFile::renameFile(temp.c_str(), (sign->work() + "/" + name).c_str())) return 1;
        if (waitFor(Clock::now(), [&] { return (text += log.read()).find("iBuf: added img") != std::string::npos; }) < 0) {
            std::fprintf(stderr, "the cache did not render %s\n", name.c_str());
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double rssCached = rssMb(sign->pid());
    sign.reset();

    // The first picture after start again, each time from a new start.
    for (int s = 1; s < starts; ++s, ++id) {
        sign = startedSign();
        if (!sign) return 1;
        double transfer = -1, panels = -1;
        if (!showRound(*sign, id, false, &transfer, &panels)) return 1;
        coldTransfer.push_back(transfer);
        coldPanels.push_back(panels);
        sign.reset();
    }

    std::printf("Milliseconds: median (first-third quartile).\n\n");
    std::printf("| step | first picture after start (%d starts) | picture just arrived (%d rounds) | picture already "
                "cached (%d rounds) |\n|---|---|---|---|\n", starts, rounds, rounds);
    std::printf("| showFile to panel transfer start | %s | %s | %s |\n", spreadText(coldTransfer).c_str(),
                spreadText(toTransfer[0]).c_str(), spreadText(toTransfer[1]).c_str());
    std::printf("| showFile to both simulated panels written | %s | %s | %s |\n\n", spreadText(coldPanels).c_str(),
                spreadText(toPanels[0]).c_str(), spreadText(toPanels[1]).c_str());
    std::printf("| ovra resident set | MiB |\n|---|---|\n");
    std::printf("| ovra resident set after start | %.1f MiB |\n", rssStart);
    std::printf("| ovra resident set after %d pictures shown | %.1f MiB |\n", 2 * rounds + 1, rssShown);
    std::printf("| ovra resident set after %d more pictures cached | %.1f MiB (%.2f MiB a picture; its two panel "
                "framebuffers hold 1.17 MiB) |\n",
                pictures, rssCached, (rssCached - rssShown) / pictures);
    return 0;
}
