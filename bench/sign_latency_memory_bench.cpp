// The sign as a whole: ovra on the simulated board with two 1280 x 960
// panels (one 1280 x 1920 display), its central server the protocol test
// server.
//   latency: a new 1280 x 1920 picture sent as an image message, then a
//     "showFile" task; milliseconds from sending the task to the refresh
//     engine handing the first framebuffer to the e-paper library (the start
//     of the panel transfer; the target is at most 100) and to both panels'
//     pictures written.
//   memory: ovra's resident set after start, and after each of a number of
//     new 1280 x 1920 pictures was rendered into the frame buffer cache; the
//     growth per picture beside the 1.2 MB a picture's two panel
//     framebuffers (4 bits a pixel) hold.
//   bench_sign_latency_memory [rounds] [pictures]
// Prints two Markdown tables.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo_workdir.h"
#include "kt/tFile.h"
#include "ovra_process.h"
#include "photo_picture.h"
#include "pk_testServer.h"
#include "read_and_wait.h"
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

// Counts a line's occurrences in the program's output file as it grows:
// each call reads only what was appended since the last one, so polling it
// every millisecond takes next to nothing from the two cores the program
// runs on (reading the whole log each time took a good part of one).
class OutputCounter {
public:
    OutputCounter(const std::string& path, std::string what) : in_(path, std::ios::binary), what_(std::move(what)) {}
    size_t count() {
        in_.clear();  // past the last end
        std::string text = carry_;
        char block[1 << 16];
        while (in_.read(block, sizeof block) || in_.gcount() > 0) text.append(block, size_t(in_.gcount()));
        count_ += e2e::countOf(text, what_);
        // A line cut off at the end is found with the next call's bytes.
        const size_t keep = std::min(text.size(), what_.size() - 1);
        carry_ = text.substr(text.size() - keep);
        return count_;
    }

private:
    std::ifstream in_;
    std::string what_;
    std::string carry_;
    size_t count_ = 0;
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

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    OutputCounter counter(const std::string& what) const { return OutputCounter(output_, what); }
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

} // namespace

// One picture sent and shown: milliseconds from sending "showFile" to the
// transfer start and to both panels written (-1: not seen in time).
bool showRound(Sign& sign, uint32_t id, bool cached, double* transfer, double* panels) {
    tImage picture;
    makePhotoPicture(picture, kW, 2 * kH, id);
    if (!sign.sendPicture(picture, id)) {
        std::fprintf(stderr, "the picture was not taken\n");
        return false;
    }
    if (cached) std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the cache's scan renders it
    OutputCounter transfers = sign.counter(kTransferStart);
    const size_t transfersBefore = transfers.count();
    const int64_t before[2] = {modifiedNs(sign.panel(0)), modifiedNs(sign.panel(1))};
    // The task goes out on its own thread: the answer may come after the
    // panels were written.  One poll every millisecond notes when each step
    // was first seen.
    const auto t0 = Clock::now();
    bool answered = false;
    std::thread request([&] { answered = sign.showFile(id); });
    waitFor(t0, [&] {
        if (*transfer < 0 && transfers.count() > transfersBefore) *transfer = msSince(t0);
        if (*panels < 0 && modifiedNs(sign.panel(0)) != before[0] && modifiedNs(sign.panel(1)) != before[1])
            *panels = msSince(t0);
        return *transfer >= 0 && *panels >= 0;
    });
    request.join();
    if (!answered) std::fprintf(stderr, "showFile was not answered\n");
    return answered;
}

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int pictures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
    Sign sign;
    if (!sign.start()) {
        std::fprintf(stderr, "ovra did not start:\n%s\n", sign.output().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up work settles
    const double rssStart = rssMb(sign.pid());

    // Round 0 is the first picture after start (the panels' first
    // initialisation); then pictures alternate between shown at once, as the
    // server does after sending one, and shown once the cache has rendered it.
    std::vector<double> toTransfer[2], toPanels[2];
    double coldTransfer = -1, coldPanels = -1;
    uint32_t id = 100;
    for (int r = 0; r <= 2 * rounds; ++r, ++id) {
        const bool cached = r > 0 && r % 2 == 0;
        double transfer = -1, panels = -1;
        if (!showRound(sign, id, cached, &transfer, &panels)) return 1;
        if (r == 0) {
            coldTransfer = transfer;
            coldPanels = panels;
        } else {
            toTransfer[cached].push_back(transfer);
            toPanels[cached].push_back(panels);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the road is idle again
    }
    const double rssShown = rssMb(sign.pid());

    // New pictures dropped into the work directory, each rendered by the
    // cache's own scan.
    for (int n = 0; n < pictures; ++n) {
        tImage picture;
        makePhotoPicture(picture, kW, 2 * kH, 1000 + n);
        const std::string name = "memory" + std::to_string(n) + ".png";
        const std::string temp = sign.work() + "/.memory.tmp";
        OutputCounter renders = sign.counter("iBuf: added img");
        const size_t added = renders.count();
        if (!picture.savePng(temp) || !tFile::renameFile(temp.c_str(), (sign.work() + "/" + name).c_str())) return 1;
        if (waitFor(Clock::now(), [&] { return renders.count() > added; }) < 0) {
            std::fprintf(stderr, "the cache did not render %s\n", name.c_str());
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double rssCached = rssMb(sign.pid());

    std::printf("| step | first picture after start | picture just arrived (median of %d) | picture already cached "
                "(median of %d) |\n|---|---|---|---|\n", rounds, rounds);
    std::printf("| showFile to panel transfer start | %.0f ms | %.0f ms | %.0f ms |\n", coldTransfer,
                median(toTransfer[0]), median(toTransfer[1]));
    std::printf("| showFile to both simulated panels written | %.0f ms | %.0f ms | %.0f ms |\n\n", coldPanels,
                median(toPanels[0]), median(toPanels[1]));
    std::printf("| ovra resident set | MiB |\n|---|---|\n");
    std::printf("| ovra resident set after start | %.1f MiB |\n", rssStart);
    std::printf("| ovra resident set after %d pictures shown | %.1f MiB |\n", 2 * rounds + 1, rssShown);
    std::printf("| ovra resident set after %d more pictures cached | %.1f MiB (%.2f MiB a picture; its two panel "
                "framebuffers hold 1.17 MiB) |\n",
                pictures, rssCached, (rssCached - rssShown) / pictures);
    return 0;
}
