// Starts a program on a private desktop and prints, on one line, how long it took from exec to
// the first painted frame of its window (the window's pixels no longer one colour), its peak
// resident memory and CPU time at that moment, and the CPU time it spent idling afterwards.
//
//   measure_startup [--idle SECONDS] [--frame FILE.ppm] [--settings FILE.reg]
//                   [--env NAME=VALUE]... [--output FILE] --title TEXT PROGRAM [ARGUMENTS...]
//   measure_startup --until-exit [--settings FILE.reg] [--env NAME=VALUE]... [--output FILE]
//                   PROGRAM [ARGUMENTS...]
//
// --frame keeps the frame that counted as the first paint, to check what was measured.
// --settings starts the program with that hive, as after an earlier run; without it the
// program starts for the first time, with no settings.
// --until-exit only runs the program on the desktop until it ends by itself and prints its exit
// code: for a program that stops on its own, such as one under a profiler with a probe that
// ends it at its first paint. --env sets a variable for the program alone (not for the desktop's
// own processes); --output keeps its stdout and stderr.
//
// CPU time comes twice: as /proc/<pid>/stat counts it (utime + stime, in clock ticks of 10 ms)
// and to the nanosecond from the scheduler (/proc/<pid>/task/*/schedstat, live threads only);
// idle_threads names the threads that ran while the program idled.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/desktop_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Often enough for a millisecond's resolution, seldom enough to leave the two cores to the
// program: a shared-memory grab costs the server one copy of the window and no socket traffic.
constexpr auto kPollInterval = std::chrono::milliseconds(1);
constexpr auto kPaintTimeout = std::chrono::seconds(30);
// A start under a profiler runs some fifty times slower: seconds, not minutes.
constexpr auto kExitTimeout = std::chrono::minutes(2);

struct Options {
    std::vector<std::string> argv;
    std::string title;
    int idleSeconds = 30;
    std::filesystem::path frame;
    std::filesystem::path settings;
    bool untilExit = false;
    desktop::EnvironmentChanges environment;
    std::filesystem::path output;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        const std::string name = argv[at];
        if (name == "--") {
            ++at;
            break;
        }
        if (name == "--until-exit") {
            options.untilExit = true;
            continue;
        }
        if (at + 1 >= argc) {
            throw std::runtime_error(name + " needs a value");
        }
        if (name == "--idle") {
            options.idleSeconds = std::stoi(argv[++at]);
        } else if (name == "--frame") {
            options.frame = argv[++at];
        } else if (name == "--settings") {
            options.settings = argv[++at];
        } else if (name == "--title") {
            options.title = argv[++at];
        } else if (name == "--env") {
            options.environment.emplace_back(argv[++at]);
        } else if (name == "--output") {
            options.output = argv[++at];
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    options.argv.assign(argv + at, argv + argc);
    if (options.argv.empty()) {
        throw std::runtime_error(
            "usage: measure_startup [--idle SECONDS] [--frame FILE.ppm] [--settings FILE.reg] "
            "[--env NAME=VALUE]... [--output FILE] --title TEXT PROGRAM [ARGUMENTS...]\n"
            "       measure_startup --until-exit [--settings FILE.reg] [--env NAME=VALUE]... "
            "[--output FILE] PROGRAM [ARGUMENTS...]");
    }
    return options;
}

int IgnoreXError(::Display*, XErrorEvent*) {
    return 0;
}

// A shared-memory image the size of the window, refilled from the server on each Grab.
class WindowGrabber {
public:
    WindowGrabber(::Display* display, desktop::WindowId window)
        : display_(display), window_(window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window_, &attributes) == 0) {
            throw std::runtime_error("the window vanished");
        }
        image_ =
            XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                            ZPixmap, nullptr, &segment_, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height));
        if (image_ == nullptr) {
            throw std::runtime_error("no shared-memory image");
        }
        segment_.shmid = shmget(IPC_PRIVATE,
                                static_cast<std::size_t>(image_->bytes_per_line) *
                                    static_cast<std::size_t>(image_->height),
                                IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        // Marked for removal now, so that a crash cannot leave the segment behind.
        XShmAttach(display_, &segment_);
        XSync(display_, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }

    ~WindowGrabber() {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        image_->data = nullptr;
        XDestroyImage(image_);
        shmdt(segment_.shmaddr);
    }

    WindowGrabber(const WindowGrabber&) = delete;
    WindowGrabber& operator=(const WindowGrabber&) = delete;

    // False while the window cannot be read (not mapped yet) or shows a single colour.
    bool Painted() {
        if (XShmGetImage(display_, window_, image_, 0, 0, AllPlanes) == 0) {
            return false;
        }
        const unsigned long first = XGetPixel(image_, 0, 0);
        for (int y = 0; y < image_->height; ++y) {
            for (int x = 0; x < image_->width; ++x) {
                if (XGetPixel(image_, x, y) != first) {
                    return true;
                }
            }
        }
        return false;
    }

    // The last grab as a binary PPM.
    void Save(const std::filesystem::path& file) const {
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << image_->width << ' ' << image_->height << "\n255\n";
        for (int y = 0; y < image_->height; ++y) {
            for (int x = 0; x < image_->width; ++x) {
                const unsigned long pixel = XGetPixel(image_, x, y);
                const char rgb[] = {static_cast<char>((pixel & image_->red_mask) >> 16),
                                    static_cast<char>((pixel & image_->green_mask) >> 8),
                                    static_cast<char>(pixel & image_->blue_mask)};
                out.write(rgb, sizeof rgb);
            }
        }
    }

private:
    ::Display* display_;
    desktop::WindowId window_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
};

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

long PeakResidentKiB(pid_t pid) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    throw std::runtime_error("no VmHWM for " + std::to_string(pid));
}

// utime + stime, fields 14 and 15, counted after the command name, which may hold blanks.
double StatCpuMs(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 3; index < 14; ++index) {
        fields >> field;
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Nanoseconds each live thread has run, by thread id, with its name.
struct ThreadTime {
    std::string name;
    unsigned long long nanoseconds = 0;
};
using ThreadTimes = std::map<pid_t, ThreadTime>;

ThreadTimes SchedTimes(pid_t pid) {
    ThreadTimes times;
    std::error_code ignored;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        ThreadTime& time = times[std::stoi(task.path().filename())];
        std::istringstream(ReadFile(task.path() / "schedstat")) >> time.nanoseconds;
        time.name = ReadFile(task.path() / "comm");
        if (!time.name.empty() && time.name.back() == '\n') {
            time.name.pop_back();
        }
    }
    return times;
}

double TotalMs(const ThreadTimes& times) {
    unsigned long long nanoseconds = 0;
    for (const auto& [tid, time] : times) {
        nanoseconds += time.nanoseconds;
    }
    return static_cast<double>(nanoseconds) / 1e6;
}

// What the threads alive at the end ran since the earlier reading; a thread that ended in
// between takes its time with it, so the sum would otherwise go down.
ThreadTimes Since(const ThreadTimes& earlier, const ThreadTimes& later) {
    ThreadTimes ran;
    for (const auto& [tid, time] : later) {
        const auto before = earlier.find(tid);
        const unsigned long long start = before != earlier.end() ? before->second.nanoseconds : 0;
        if (time.nanoseconds > start) {
            ran[tid] = {time.name, time.nanoseconds - start};
        }
    }
    return ran;
}

// "name:ms,..." of the threads that ran; "-" when none did.
std::string Names(const ThreadTimes& ran) {
    std::string names;
    for (const auto& [tid, time] : ran) {
        char ms[32];
        std::snprintf(ms, sizeof ms, ":%.3f", static_cast<double>(time.nanoseconds) / 1e6);
        names += (names.empty() ? "" : ",") + time.name + ms;
    }
    return names.empty() ? "-" : names;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        desktop::DesktopSession session;
        // Closed before the session ends its server, and after the grabber is gone.
        const std::unique_ptr<::Display, int (*)(::Display*)> connection(
            XOpenDisplay(session.Display().c_str()), XCloseDisplay);
        ::Display* display = connection.get();
        if (display == nullptr || !XShmQueryExtension(display)) {
            throw std::runtime_error("no X server with shared-memory images");
        }
        XSetErrorHandler(IgnoreXError);
        if (!options.settings.empty()) {
            const std::filesystem::path hive = session.ConfigHome() / "tralalino" / "user.reg";
            std::filesystem::create_directories(hive.parent_path());
            std::filesystem::copy_file(options.settings, hive);
        }

        if (options.untilExit) {
            desktop::ChildProcess program =
                session.Launch(options.argv, options.environment, options.output);
            const std::optional<int> exitCode = program.WaitForExit(kExitTimeout);
            if (!exitCode) {
                throw std::runtime_error("the program did not end by itself");
            }
            std::printf("exit_code=%d\n", *exitCode);
            return 0;
        }

        const Clock::time_point start = Clock::now();
        desktop::ChildProcess program = session.Launch(
            options.argv, options.environment,
            options.output.empty() ? session.ScratchDir() / "program.log" : options.output);
        const pid_t pid = program.Pid();

        std::optional<desktop::WindowId> window;
        while (!(window = session.FindWindow(pid, options.title, std::chrono::milliseconds(0)))) {
            if (!program.Running() || Clock::now() - start > kPaintTimeout) {
                throw std::runtime_error("no window titled '" + options.title + "'");
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        WindowGrabber grabber(display, *window);
        while (!grabber.Painted()) {
            if (!program.Running() || Clock::now() - start > kPaintTimeout) {
                throw std::runtime_error("the window was never painted");
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        const double paintMs = MsSince(start);
        const long peakKiB = PeakResidentKiB(pid);
        const double statMs = StatCpuMs(pid);
        const ThreadTimes threadsAtPaint = SchedTimes(pid);
        if (!options.frame.empty()) {
            grabber.Save(options.frame);
        }

        std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
        const double idleStatMs = StatCpuMs(pid) - statMs;
        const ThreadTimes idle = Since(threadsAtPaint, SchedTimes(pid));

        std::printf(
            "paint_ms=%.1f peak_rss_kib=%ld cpu_ms=%.0f cpu_sched_ms=%.2f idle_cpu_ms=%.0f "
            "idle_cpu_sched_ms=%.3f idle_threads=%s\n",
            paintMs, peakKiB, statMs, TotalMs(threadsAtPaint), idleStatMs, TotalMs(idle),
            Names(idle).c_str());
        program.Stop();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "measure_startup: " << error.what() << '\n';
        return 1;
    }
}
