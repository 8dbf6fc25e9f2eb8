#include "tests/desktop/fake_opener.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace desktop {

namespace {

constexpr const char* kEntryName = "tralalino-test-recorder.desktop";
constexpr const char* kHandledTypes[] = {"x-scheme-handler/http", "x-scheme-handler/https",
                                         "text/html"};

// The desktop xdg-open would otherwise detect from the caller's variables.
constexpr const char* kGenericDesktop = "XDG_CURRENT_DESKTOP=X-Generic";

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> ReadEntries(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

FakeOpener::FakeOpener(const DesktopSession& session, HandlerEnds ends) {
    const std::filesystem::path folder = session.ScratchDir() / "opener";
    const std::filesystem::path dataHome = folder / "data";
    const std::filesystem::path recorder = folder / "recorder";
    received_ = folder / "received";
    release_ = folder / "release";
    ended_ = folder / "ended";
    // xdg-open takes the first word of Exec as the program and splits the rest at blanks.
    if (recorder.string().find_first_of(" \t'\"\\") != std::string::npos) {
        throw std::runtime_error("the recorder's path must be one plain word: " +
                                 recorder.string());
    }
    if (!std::filesystem::create_directories(dataHome / "applications")) {
        throw std::runtime_error("a session has one fake opener at most");
    }

    // One NUL-terminated entry per call, so blanks and line breaks in a target survive; another
    // when the recorder ends. It talks on its output and error first, as browsers do. A waiting
    // recorder gives up after a minute or when the session's folder is gone, so that it never
    // outlives its test.
    std::string script = "#!/bin/sh\nprintf '" + std::string(kOutputLine) +
                         "%s\\n' \"$1\"\nprintf '" + kErrorLine + "%s\\n' \"$1\" >&2\n";
    script += "printf '%s\\0' \"$1\" >> '" + received_.string() + "'\n";
    if (ends == HandlerEnds::OnRelease) {
        script += "for i in $(seq 600); do\n";
        script +=
            "  [ -e '" + release_.string() + "' ] || [ ! -d '" + folder.string() + "' ] && break\n";
        script += "  sleep 0.1\ndone\n";
    }
    script += "printf '%s\\0' \"$1\" >> '" + ended_.string() + "'\n";
    WriteFile(recorder, script);
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    std::string types;
    for (const char* type : kHandledTypes) {
        types += std::string(type) + ";";
    }
    WriteFile(dataHome / "applications" / kEntryName,
              "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" +
                  recorder.string() + " %u\nMimeType=" + types + "\n");

    environment_ = {"XDG_DATA_HOME=" + dataHome.string(), kGenericDesktop};
    EnvironmentChanges tools = session.Environment();
    tools.insert(tools.end(), environment_.begin(), environment_.end());
    std::vector<std::string> makeDefault = {"xdg-mime", "default", kEntryName};
    makeDefault.insert(makeDefault.end(), std::begin(kHandledTypes), std::end(kHandledTypes));
    if (RunCommand(makeDefault, tools).exitCode != 0) {
        throw std::runtime_error("xdg-mime default failed");
    }
    for (const char* type : kHandledTypes) {
        CommandResult query = RunCommand({"xdg-mime", "query", "default", type}, tools);
        if (query.output != std::string(kEntryName) + "\n") {
            throw std::runtime_error(std::string("xdg-mime does not take the recorder for ") +
                                     type + ": " + query.output);
        }
    }
}

FakeOpener::~FakeOpener() {
    try {
        Release();
    } catch (...) {
        // The session's folder is gone already, and the recorder ends with it.
    }
}

void FakeOpener::Release() const {
    WriteFile(release_, "");
}

std::vector<std::string> FakeOpener::Received() const {
    return ReadEntries(received_);
}

std::vector<std::string> FakeOpener::Ended() const {
    return ReadEntries(ended_);
}

std::vector<std::string> FakeOpener::WaitForReceived(std::size_t count,
                                                     std::chrono::milliseconds timeout) const {
    DesktopSession::WaitUntil([&] { return Received().size() >= count; }, timeout);
    return Received();
}

EnvironmentChanges FakeOpener::NoHandlerEnvironment(const DesktopSession& session) {
    // Empty data folders hide every desktop entry of the machine, and a browser that does not
    // exist stops xdg-open from trying the well-known ones.
    const std::filesystem::path empty = session.ScratchDir() / "no-applications";
    std::filesystem::create_directories(empty);
    return {"XDG_DATA_HOME=" + empty.string(), "XDG_DATA_DIRS=" + empty.string(),
            "BROWSER=tralalino-test-no-such-browser", kGenericDesktop};
}

}  // namespace desktop
