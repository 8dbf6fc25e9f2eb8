// A browser stand-in for one desktop session: a private XDG_DATA_HOME with a desktop entry whose
// program records each address or path it is asked to open, made the default handler for web
// addresses and HTML files in the session's configuration.
//
//   desktop::FakeOpener opener(session);
//   auto program = session.Launch({"path/to/program"}, opener.Environment());
//   ... click a link ...
//   EXPECT_EQ(opener.WaitForReceived(1), std::vector<std::string>{"http://..."});
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/desktop_session.h"

namespace desktop {

class FakeOpener {
public:
    // What the recorder writes to its standard output and error, followed by the target, before
    // it records the target.
    static constexpr const char* kOutputLine = "recorder output for ";
    static constexpr const char* kErrorLine = "recorder error for ";

    enum class HandlerEnds {
        AtOnce,     // as a handler that hands the document to a running browser
        OnRelease,  // as a browser that xdg-open waits for: it ends on Release()
    };

    // Throws when xdg-mime does not take the recorder as the default handler.
    explicit FakeOpener(const DesktopSession& session, HandlerEnds ends = HandlerEnds::AtOnce);
    // Releases a waiting recorder.
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // For Launch: the data folder with the recorder's entry, and xdg-open's generic desktop,
    // whatever desktop the test runs in.
    const EnvironmentChanges& Environment() const { return environment_; }

    // What the recorder received so far, one entry per call, in order.
    std::vector<std::string> Received() const;
    // Waits until at least count entries arrived or the timeout passed; returns all received.
    std::vector<std::string> WaitForReceived(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Lets recorders started with HandlerEnds::OnRelease end.
    void Release() const;
    // The targets of the recorders that have ended, in the order they ended.
    std::vector<std::string> Ended() const;

    // For Launch: a desktop where xdg-open finds no handler and no browser for a web address,
    // even on a machine that has one. (A local file may still reach run-mailcap or mimeopen
    // where those are installed.)
    static EnvironmentChanges NoHandlerEnvironment(const DesktopSession& session);

private:
    std::filesystem::path received_;
    std::filesystem::path release_;
    std::filesystem::path ended_;
    EnvironmentChanges environment_;
};

}  // namespace desktop
