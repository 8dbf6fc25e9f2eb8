/*
 * Checks how pointer input on a headless window reaches the controls of a form. It covers which
 * control gets presses and moves while a button is held, when a click counts, when the mouse-leave
 * notification arrives, and how hints are shown. The fixture builds a form with a full-size
 * picture under a 150 by 30 label at 10,20, then shows it and clears its log. AddProbe adds 20 by
 * 20 probe labels on row 80 at a chosen left edge; each probe counts CM_MOUSELEAVE and passes
 * every other message on.
 */
#include <gtest/gtest.h>

#include "tests/unit/platform/headless_app.h"

namespace {

// Counts the mouse-leave notifications that reach it.
class TLeaveProbe : public TLabel {
public:
    using TLabel::TLabel;
    // Counts the leave notification and swallows it; every other message goes to TLabel as usual.
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_MOUSELEAVE) {
            ++leaves;
            return;
        }
        TLabel::Dispatch(message);
    }
    int leaves = 0;
};

class MouseTest : public ::testing::Test {
protected:
    MouseTest() {
        env.AddLayout("TTESTFORM", R"(object TestForm: TTestForm
  ClientHeight = 120
  ClientWidth = 200
  object Picture: TImage
    Width = 200
    Height = 120
    OnMouseDown = PictureDown
    OnMouseMove = PictureMove
  end
  object Title: TLabel
    Left = 10
    Top = 20
    Width = 150
    Height = 30
    AutoSize = False
    OnClick = TitleClick
    OnMouseDown = PictureDown
    OnMouseMove = PictureMove
  end
end
)");
        env.app.CreateForm(form);
        form->Show();
        form->log.clear();
    }

    TLeaveProbe* AddProbe(int left) {
        // The probe is constructed with the form and parented to it. AutoSize is switched off
        // before SetBounds, as the layout does for Title.
        auto* probe = new TLeaveProbe(form);
        probe->SetParent(form);
        probe->SetAutoSize(false);
        probe->SetBounds(left, 80, 20, 20);
        return probe;
    }

    backend::HeadlessWindow& Window() { return env.WindowOf(*form); }

    HeadlessApp env;
    TTestForm* form = nullptr;
};

TEST_F(MouseTest, PressedControlGetsTheMovesInItsOwnCoordinatesUntilRelease) {
    Window().Press(30, 30);     // on Title, at 20,10 of its own
    Window().MoveTo(5, 5);      // over the picture, outside Title
    Window().MoveTo(250, 300);  // outside the window
    Window().Release(250, 300);
    Window().MoveTo(5, 5);  // no button held: the control under the pointer
    // Title sits at 10,20, so window points convert by subtracting: 5,5 becomes -5,-15 and 250,300
    // becomes 240,280, with 'left' marking the held left button. After the release the move goes
    // to Picture at its own 5,5, since Picture sits at 0,0.
    EXPECT_EQ(form->log, (std::vector<std::string>{"down Title 20,10", "move Title -5,-15 left",
                                                   "move Title 240,280 left", "move Picture 5,5"}));
}

TEST_F(MouseTest, ClickNeedsPressAndLeftReleaseOnTheSameControl) {
    struct Gesture {
        int pressX;
        int releaseX;
        backend::MouseButton button;
        bool clicks;
    };
    // Title spans x 10..160 at y 30. Pressing at 30 and releasing at 40 stays on it and clicks.
    // Releasing at 180, or pressing at 180 over Picture, does not click, and neither does a right
    // press and release on Title.
    for (Gesture g : {Gesture{30, 40, backend::MouseButton::Left, true},
                      Gesture{30, 180, backend::MouseButton::Left, false},
                      Gesture{180, 30, backend::MouseButton::Left, false},
                      Gesture{30, 30, backend::MouseButton::Right, false}}) {
        form->log.clear();
        Window().Press(g.pressX, 30, g.button);
        Window().Release(g.releaseX, 30, g.button);
        // Exactly one 'title click' in the log counts as clicked.
        bool clicked = std::count(form->log.begin(), form->log.end(), "title click") == 1;
        EXPECT_EQ(clicked, g.clicks) << g.pressX << " to " << g.releaseX;
    }
}

TEST_F(MouseTest, MouseLeaveArrivesOnTheIdlePassAfterThePointerLeft) {
    // The first probe covers x 20..40 and the second 40..60, both on y 80..100.
    TLeaveProbe* first = AddProbe(20);
    TLeaveProbe* second = AddProbe(40);

    Window().MoveTo(25, 85);
    // The leave notification is sent in the idle pass that HandleMessage runs, not during the move
    // itself.
    env.app.HandleMessage();
    EXPECT_EQ(first->leaves, 0);

    Window().MoveTo(45, 85);  // straight onto the second
    EXPECT_EQ(first->leaves, 0) << "not before the idle pass";
    env.app.HandleMessage();
    EXPECT_EQ(first->leaves, 1);
    EXPECT_EQ(second->leaves, 0);

    Window().MoveTo(46, 86);  // still on the second
    env.app.HandleMessage();
    // Moving within the same control sends no leave.
    EXPECT_EQ(second->leaves, 0);

    Window().Leave();
    env.app.HandleMessage();
    // Leaving the window counts only for the control under the pointer; the first probe gets no
    // second leave.
    EXPECT_EQ(second->leaves, 1);
    EXPECT_EQ(first->leaves, 1);
}

TEST_F(MouseTest, MouseLeaveFollowsThePointerOnceTheCaptureEnds) {
    struct Gesture {
        const char* release;
        backend::Point at;
        int leaves;
    };
    for (Gesture g :
         {Gesture{"on the same control", {25, 85}, 0}, Gesture{"on another control", {5, 5}, 1},
          Gesture{"outside the window", {250, 300}, 1}}) {
        // Each gesture gets a fresh probe, deleted at the end of the turn so that probes do not
        // stack.
        TLeaveProbe* probe = AddProbe(20);
        Window().MoveTo(25, 85);
        env.app.HandleMessage();
        Window().Press(25, 85);
        Window().MoveTo(5, 5);
        Window().Leave();  // some window systems report it while the button is held
        env.app.HandleMessage();
        EXPECT_EQ(probe->leaves, 0) << "the pressed control keeps the pointer";
        // Releasing ends the capture, and the leave goes to the probe only if the pointer is no
        // longer over it. 25,85 is still on the probe, 5,5 is on Picture and 250,300 is outside
        // the window.
        Window().Release(g.at.x, g.at.y);
        env.app.HandleMessage();
        EXPECT_EQ(probe->leaves, g.leaves) << g.release;
        delete probe;
    }
}

TEST_F(MouseTest, HintsFollowTheApplicationTimings) {
    TLeaveProbe* probe = AddProbe(20);
    probe->Hint = "Apri il sito";
    probe->SetShowHint(true);

    // With no pause, the hint appears at the pointer on the idle pass after entering the control,
    // using the application's hide delay.
    env.app.HintPause = 0;
    env.app.HintHidePause = 10000;
    Window().MoveTo(25, 85);
    env.app.HandleMessage();
    EXPECT_EQ(env.backend.hint, "Apri il sito");
    EXPECT_EQ(env.backend.hintHideAfter, 10000);
    EXPECT_EQ(env.backend.hintAt, env.backend.cursor);

    // 150,110 is over Picture, which has no hint, so the shown hint is cleared.
    Window().MoveTo(150, 110);
    env.app.HandleMessage();
    EXPECT_EQ(env.backend.hint, "");

    // With a pause, the idle pass instead starts one backend timer with interval 500, and calling
    // that timer's callback shows the hint.
    env.app.HintPause = 500;
    Window().MoveTo(25, 85);
    env.app.HandleMessage();
    EXPECT_EQ(env.backend.hint, "") << "waits for the pause";
    ASSERT_EQ(env.backend.timers.size(), 1u);
    EXPECT_EQ(env.backend.timers.begin()->second.first, 500);
    env.backend.timers.begin()->second.second();
    EXPECT_EQ(env.backend.hint, "Apri il sito");
}

// The probe's own ShowHint is never set, so it follows the form: no hint while the form shows
// none. Once the form's ShowHint is on, the pointer moves away and back so the probe is entered
// anew, and the hint appears.
TEST_F(MouseTest, ParentShowHintFollowsTheForm) {
    TLeaveProbe* probe = AddProbe(20);
    probe->Hint = "dal form";
    env.app.HintPause = 0;
    Window().MoveTo(25, 85);
    env.app.HandleMessage();
    EXPECT_EQ(env.backend.hint, "") << "the form shows no hints";

    form->SetShowHint(true);
    Window().MoveTo(150, 110);
    env.app.HandleMessage();
    Window().MoveTo(25, 85);
    env.app.HandleMessage();
    EXPECT_EQ(env.backend.hint, "dal form");
}

}  // namespace
