// The whole program started on a catalogue whose category 5 ("Famiglia") has a last-id text
// that is not a number: the error box tells so, and start-up goes on with what was counted.
#include <gtest/gtest.h>

#include "about/about.h"
#include "catalogue/catalogue.h"
#include "jokes/rapporto.h"
#include "platform/application.h"
#include "platform/backend/headless/headless_backend.h"
#include "resources/tralalino_resources.h"
#include "shell/program.h"
#include "shell/programma.h"
#include "tests/unit/temp_config_home.h"

namespace {

constexpr int kBroken = 5;
constexpr int kJokesBeforeIt = 137;  // categories 0 to 4

class BrokenStartTest : public testing::TestWithParam<const char*> {
protected:
    BrokenStartTest()
        : backend(*new backend::HeadlessBackend), app(std::unique_ptr<backend::Backend>(&backend)) {
        module.Strings[LastIdStringId(kBroken)] = GetParam();
        HInstance = &module;
        JokeClock = [] { return std::time_t{1000000000}; };
        CreateProgramWindows();
    }
    ~BrokenStartTest() override { HInstance = &TralalinoResources(); }

    TempConfigHome configHome;  // before the program, which reads its settings at start
    TResourceModule module = TralalinoResources();
    backend::HeadlessBackend& backend;
    TApplication app;
};

TEST_P(BrokenStartTest, TheErrorIsShownAndTheCountingStopsAtTheBrokenCategory) {
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].caption, "VD Ferlocchi");
    EXPECT_EQ(backend.messages[0].text,
              std::string("'") + GetParam() + "' is not a valid integer value.");
    EXPECT_EQ(backend.messages[0].icon, backend::MessageIcon::Error);

    // The broken category keeps its item, the later ones get none, the designed items follow.
    TMenuItem* items = Form1->Popup->Items();
    ASSERT_EQ(items->Count(), kBroken + 1 + 11);
    EXPECT_EQ(items->Items(kBroken - 1)->Caption, "Computer && Internet");
    EXPECT_EQ(items->Items(kBroken)->Caption, "Famiglia");
    EXPECT_EQ(items->Items(kBroken + 1), Form1->N3);
    EXPECT_EQ(Form1->TotalJokes, kJokesBeforeIt);

    // The rest of the create handler was skipped: the tooltips keep the platform's timing.
    EXPECT_EQ(app.HintPause, 500);
    EXPECT_EQ(app.HintShortPause, 50);
    EXPECT_EQ(app.HintHidePause, 2500);

    // The program goes on: the joke window comes up with a joke of the part counted.
    app.Run();
    EXPECT_TRUE(Report->Visible());
    EXPECT_GE(Form1->CurrentJoke, 1);
    EXPECT_LE(Form1->CurrentJoke, kJokesBeforeIt);
    EXPECT_EQ(Report->Label5->Caption(),
              "T! " + std::to_string(Form1->CurrentJoke) + "/" + std::to_string(kJokesBeforeIt));
    EXPECT_EQ(backend.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LastIdTexts, BrokenStartTest, testing::Values("60x21", "", "6021 "));

}  // namespace
