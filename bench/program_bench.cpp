// The program's own work on the headless backend, with no window system to wait for: its start
// up to the first paint of the joke window, the picture decoding within it, a ">" click with the
// layout and the paint it causes, a jump to a category from the tray menu, and whether memory
// grows with the clicks.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "jokes/joke_of_the_day.h"
#include "jokes/rapporto.h"
#include "platform/application.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/imagecodecs.h"
#include "resources/tralalino_resources.h"
#include "shell/program.h"
#include "shell/programma.h"
#include "tests/unit/temp_config_home.h"

namespace {

// The whole program, started in-process with an empty settings folder of its own.
class RunningProgram {
public:
    // settings: the hive to start with, as a program that ran before left it; empty: none.
    explicit RunningProgram(const std::string& settings = {})
        : backend_(*new backend::HeadlessBackend),
          app_(std::unique_ptr<backend::Backend>(&backend_)) {
        if (!settings.empty()) {
            TempConfigHome::Write(configHome_.Hive(), settings);
        }
        HInstance = &TralalinoResources();
        JokeClock = [] { return std::time_t{1000000000}; };
        CreateProgramWindows();
        app_.Run();
        Report->Handle();
        window_ = backend_.WindowOf(*Report);
    }

    void PaintFirstFrame() { Paint(); }

    // A left click in the middle of ">", what it leaves to the loop, and the paint it asked for.
    void ClickNext() {
        const backend::Point at = Report->Avanti->FormOrigin();
        window_->Click(at.x + Report->Avanti->Width() / 2, at.y + Report->Avanti->Height() / 2);
        Settle();
        Paint();
    }

    void JumpToCategory(int category) {
        backend_.menuChoices.push_back({category});
        Form1->Popup->Popup(900, 10);
        Settle();
        backend_.menus.clear();
        Paint();
    }

private:
    void Settle() {
        while (app_.HandleMessage() && !app_.Terminated()) {
        }
    }

    // What the backend records for tests is not the program's memory.
    void Paint() {
        window_->PaintAll();
        window_->invalidated.clear();
        window_->repainted.clear();
        window_->nameChanges.clear();
    }

    TempConfigHome configHome_;
    backend::HeadlessBackend& backend_;
    TApplication app_;
    backend::HeadlessWindow* window_ = nullptr;
};

constexpr const char* kStoredSettings = R"(REGEDIT4

[HKEY_CURRENT_USER\software\ZI Duzorazu\Tralalino]
"X"=dword:000000eb
"Y"=dword:000000eb
"Autoload"=dword:00000001
"Una al giorno"=dword:00000001
"Autoclose"=dword:00000000
)";

// Argument 0: the first start ever, with no settings; 1: a start after an earlier run.
void BM_ProgramStart(benchmark::State& state) {
    const std::string settings = state.range(0) != 0 ? kStoredSettings : "";
    std::size_t heldByProgram = 0;
    for (auto _ : state) {
        const std::size_t heapBefore = mallinfo2().uordblks;
        auto program = std::make_unique<RunningProgram>(settings);
        program->PaintFirstFrame();
        state.PauseTiming();  // the end is not the start's cost
        heldByProgram = mallinfo2().uordblks - heapBefore;
        program.reset();
        state.ResumeTiming();
    }
    // The heap the running program holds: its pictures, layouts and catalogue.
    state.counters["heap_kib"] = static_cast<double>(heldByProgram) / 1024;
}
BENCHMARK(BM_ProgramStart)->ArgName("settings")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The joke window's 512 x 256 8-bit background, decoded once at start.
void BM_DecodeBackground(benchmark::State& state) {
    const std::span<const unsigned char> data = TralalinoResources().Find("SFONDO");
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeBitmap(data));
    }
}
BENCHMARK(BM_DecodeBackground)->Unit(benchmark::kMicrosecond);

void BM_NextClick(benchmark::State& state) {
    RunningProgram program;
    for (auto _ : state) {
        program.ClickNext();
    }
}
BENCHMARK(BM_NextClick);

void BM_CategoryJump(benchmark::State& state) {
    RunningProgram program;
    int category = 0;
    for (auto _ : state) {
        program.JumpToCategory(category);
        category = (category + 1) % CategoryCount;
    }
}
BENCHMARK(BM_CategoryJump);

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// 10,000 clicks after 1,000 to warm up: what the heap and the resident set grew by.
void BM_MemoryAfterClicks(benchmark::State& state) {
    RunningProgram program;
    for (int click = 0; click < 1000; ++click) {
        program.ClickNext();
    }
    const std::size_t heapBefore = mallinfo2().uordblks;
    const long residentBefore = ResidentKiB();
    for (auto _ : state) {
        for (int click = 0; click < 10000; ++click) {
            program.ClickNext();
        }
    }
    state.counters["heap_growth_bytes"] =
        static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
    state.counters["rss_growth_kib"] = static_cast<double>(ResidentKiB() - residentBefore);
}
BENCHMARK(BM_MemoryAfterClicks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
