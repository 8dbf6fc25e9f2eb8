/*
 * Checks where frames land on the monitors: ReachablePosition as a pure function over table cases,
 * then whole forms shown through HeadlessApp. HeadlessApp's backend lists the monitors and
 * records, for each window, whether it is visible, minimized or modal, its position and how often
 * it was mapped. Rects are left, top, width, height, so a 512 by 256 client inside a frame of 4,
 * 24, 4, 4 gives the 520 by 284 frames used throughout. A step pushed on the backend's script runs
 * while ShowModal waits.
 */
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/winapi.h"
#include "tests/unit/platform/headless_app.h"

namespace backend {
// gtest finds this overload by argument-dependent lookup only inside namespace backend; failures
// then print a Point as x,y.
void PrintTo(const Point& point, std::ostream* out) {
    *out << point.x << "," << point.y;
}
}  // namespace backend

namespace {

using backend::Point;
using backend::Rect;

constexpr int kTitle = 24;  // the headless frame's title bar
const Rect kLeftMonitor{-1280, 0, 1280, 1024};
const Rect kPrimary{0, 0, 1024, 768};
const Rect kRightPrimary{1024, 0, 1280, 800};

struct PlacementCase {
    const char* name;
    std::vector<Rect> monitors;
    Rect frame;
    Point expected;
};

class ReachablePositionTest : public ::testing::TestWithParam<PlacementCase> {};

// A frame at x -456 with width 520 ends at 64, so 64 columns stay on the monitor and it is kept.
// At -457 only 63 remain and x becomes 0. At y -8 the 24-row title bar shows 16 rows and is kept.
// At -9 only 15 show and y becomes 0.
TEST_P(ReachablePositionTest, KeepsAGripOfTheTitleBarOnAMonitor) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(ReachablePosition(c.frame, kTitle, c.monitors), c.expected);
}

// A frame with too little showing is pulled wholly inside a monitor. At 5000,4000 on 1024 by 768
// it lands at 1024-520=504, 768-284=484. In NearestOfTwo the right monitor ends at 1024+1280=2304,
// giving 2304-520=1784. In BelowTheShorterMonitor the frame goes onto the taller monitor at
// 800-284=516. A frame larger than the monitor goes to its origin.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReachablePositionTest,
    ::testing::Values(
        PlacementCase{"AsStored", {kPrimary}, {235, 235, 520, 284}, {235, 235}},
        PlacementCase{"PartlyOffLeftWithAGrip", {kPrimary}, {-100, 235, 520, 284}, {-100, 235}},
        PlacementCase{"GripOfExactly64", {kPrimary}, {-456, 10, 520, 284}, {-456, 10}},
        PlacementCase{"GripOf63", {kPrimary}, {-457, 10, 520, 284}, {0, 10}},
        PlacementCase{"TitleBarRows16Shown", {kPrimary}, {10, -8, 520, 284}, {10, -8}},
        PlacementCase{"TitleBarRows15Shown", {kPrimary}, {10, -9, 520, 284}, {10, 0}},
        PlacementCase{"WhollyLeftOfTheOnlyMonitor", {kPrimary}, {-5000, 235, 520, 284}, {0, 235}},
        PlacementCase{"FarBottomRight", {kPrimary}, {5000, 4000, 520, 284}, {504, 484}},
        PlacementCase{
            "CornerOnlyShowsBelowTheTitle", {kPrimary}, {1000, 700, 520, 284}, {504, 484}},
        PlacementCase{"AboveTheScreen", {kPrimary}, {300, -400, 520, 284}, {300, 0}},
        PlacementCase{
            "OnTheLeftMonitor", {kPrimary, kLeftMonitor}, {-900, 100, 520, 284}, {-900, 100}},
        PlacementCase{"LeftMonitorGone", {kPrimary}, {-900, 100, 520, 284}, {0, 100}},
        PlacementCase{
            "NearestOfTwo", {kRightPrimary, kPrimary}, {3000, 300, 520, 284}, {1784, 300}},
        PlacementCase{
            "BelowTheShorterMonitor", {kPrimary, kRightPrimary}, {900, 790, 520, 284}, {1024, 516}},
        PlacementCase{"LargerThanTheMonitor", {kPrimary}, {-5000, -5000, 2000, 1000}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr const char* kForm = R"(object TestForm: TTestForm
  Caption = 'Principale'
  ClientHeight = 100
  ClientWidth = 200
  OnShow = FormShow
end
)";

constexpr const char* kOther = R"(object OtherForm: TOtherForm
  Caption = 'Altra'
  ClientHeight = 256
  ClientWidth = 512
  Position = poScreenCenter
end
)";

class FormPlacementTest : public ::testing::Test {
protected:
    // The layouts are added before CreateForm runs for the forms built from them. main is created
    // first, and the tests treat it as the application's main form.
    FormPlacementTest() {
        env.AddLayout("TTESTFORM", kForm);
        env.AddLayout("TOTHERFORM", kOther);
        env.app.CreateForm(main);
        env.app.CreateForm(form);
        env.app.CreateForm(centred);
    }

    HeadlessApp env;
    TTestForm* main = nullptr;
    TTestForm* form = nullptr;
    TOtherForm* centred = nullptr;
};

// The main form is never to be seen: shown off the desktop, it is not mapped. Another form
// with no grip on any monitor comes onto the nearest one and is mapped.
TEST_F(FormPlacementTest, AFormOffEveryMonitorIsShownOnTheNearestOneButTheMainFormStaysUnmapped) {
    main->SetLeft(-5000);
    main->Show();
    EXPECT_FALSE(env.WindowOf(*main).visible);
    EXPECT_EQ(main->Left(), -5000);

    form->SetLeft(-5000);
    form->SetTop(235);
    // Starting true makes the check fail also when OnShow never runs. The handler records whether
    // the window was already mapped when OnShow ran.
    bool mappedBeforeShow = true;
    form->OnShow = [&](TObject*) { mappedBeforeShow = env.WindowOf(*form).visible; };
    form->Show();
    EXPECT_FALSE(mappedBeforeShow) << "mapped while moved, before OnShow drew it";
    EXPECT_TRUE(env.WindowOf(*form).visible);
    EXPECT_EQ(env.WindowOf(*form).position, (Point{0, 235}));
    EXPECT_EQ(form->Left(), 0) << "the next exit stores the place it came to";
    form->Hide();

    // At -100 the 520-wide frame keeps 420 columns on the monitor, so this show leaves it where it
    // was set.
    form->SetLeft(-100);
    form->Show();
    EXPECT_EQ(env.WindowOf(*form).position, (Point{-100, 235}));
}

TEST_F(FormPlacementTest, TheFirstShowCentresOnThePrimaryMonitorWithItsOrigin) {
    // The form is centred on the first listed monitor and offset by its origin: x = 1024 +
    // (1280-520)/2 = 1404, y = (800-284)/2 = 258.
    env.backend.monitors = {{1024, 0, 1280, 800}, {0, 0, 1024, 768}};
    centred->Show();
    // 512 x 256 inside a frame of 4, 24, 4, 4.
    EXPECT_EQ(env.WindowOf(*centred).position, (Point{1024 + (1280 - 520) / 2, (800 - 284) / 2}));
}

TEST_F(FormPlacementTest, ShowingAMinimizedFormRestoresItWithoutAShow) {
    form->Show();
    ASSERT_EQ(form->log, std::vector<std::string>{"show"});
    // Minimizing is set only in the backend's record, so the second Show meets a minimized window.
    // It must restore it with no OnShow and no second mapping, so maps stays 1.
    env.WindowOf(*form).minimized = true;
    form->Show();
    EXPECT_FALSE(env.WindowOf(*form).minimized);
    EXPECT_EQ(form->log, std::vector<std::string>{"show"}) << "no OnShow for a restore";
    EXPECT_EQ(env.WindowOf(*form).maps, 1);
}

TEST_F(FormPlacementTest, DuringAModalShowOtherFormsIgnoreTheirCloseBox) {
    form->Show();
    // This step runs while ShowModal waits. With centred modal, closing form is ignored, and
    // closing centred ends ShowModal. Afterwards form's close box works again.
    env.backend.script.push_back([&] {
        EXPECT_TRUE(env.WindowOf(*centred).modal);
        env.WindowOf(*form).Close();
        EXPECT_TRUE(form->Visible()) << "closed under the modal form";
        env.WindowOf(*centred).Close();
    });
    centred->ShowModal();
    EXPECT_FALSE(env.WindowOf(*centred).modal);
    env.WindowOf(*form).Close();
    EXPECT_FALSE(form->Visible());
}

}  // namespace
