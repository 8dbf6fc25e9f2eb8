/*
 * Drives the tray icon component against a headless backend that records each notification-area
 * call as a string, and checks which calls each property write, activation and destruction makes.
 * HeadlessApp owns the backend and the message loop. TakeCalls drains the recorded calls, so each
 * check sees only what happened since the last drain. RunLoop delivers what the component posted,
 * such as the refresh queued by activation and the mouse messages turned into events. Menu tests
 * add a popup and a right-click handler, and layout tests load the component from a form
 * description and a stored icon resource.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "components/TrayIcon.h"
#include "tests/unit/imagecodecs/picture_writer.h"
#include "tests/unit/platform/headless_app.h"

namespace {

using Strings = std::vector<std::string>;

// Builds an image of width × height pixels, all of one ARGB colour; the size_t cast keeps the
// product from overflowing int.
backend::Image Pixels(int width, int height, std::uint32_t argb = 0xFF336699) {
    return {width, height, std::vector<std::uint32_t>(std::size_t(width) * height, argb)};
}

class TrayIconTest : public ::testing::Test {
protected:
    // Both handlers go through Event, so a click raised with any sender other than the fixture's
    // tray shows up as a marked entry.
    TrayIconTest() {
        tray->OnClick = [this](TObject* sender) { Event("click", sender); };
        tray->OnDblClick = [this](TObject* sender) { Event("dblclick", sender); };
    }

    void Event(const std::string& what, TObject* sender) {
        events.push_back(what + (sender == tray.get() ? "" : " from a stranger"));
    }

    // Returns the calls the backend recorded and leaves its list empty, so the next check sees
    // only later calls; tests also call it just to drop calls they don't check.
    Strings TakeCalls() { return std::exchange(env.backend.trayCalls, {}); }
    // Delivers what waits in the message loop; posted refreshes and queued mouse events reach the
    // component only here.
    void RunLoop() { env.app.ProcessMessages(); }
    // Expects exactly one icon in the notification area; at() throws if there is none, so a
    // missing icon fails the test instead of reading past the list.
    backend::HeadlessTrayIcon& Shown() {
        EXPECT_EQ(env.backend.trayIcons.size(), 1u);
        return *env.backend.trayIcons.at(0);
    }

    // Declared before tray, so the backend is built first and outlives the component, whose
    // destructor still makes its destroy call.
    HeadlessApp env;
    std::unique_ptr<TTrayIcon> tray = std::make_unique<TTrayIcon>(nullptr);
    Strings events;
};

TEST_F(TrayIconTest, ToolTipKeepsAtMost62Characters) {
    tray->SetActive(true);
    // Lengths run from empty to well past the limit, including 62 and its neighbours. substr
    // leaves texts of 62 or fewer whole, so 63 letters keep 'a'..'z' twice plus 'a'..'j'. The
    // shown icon gets the same text at once, without a loop pass.
    for (std::size_t length : {0u, 1u, 61u, 62u, 63u, 64u, 200u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += static_cast<char>('a' + i % 26);
        }
        tray->SetToolTip(text);
        std::string kept = text.substr(0, 62);
        EXPECT_EQ(tray->ToolTip(), kept) << length;
        EXPECT_EQ(Shown().toolTip, kept) << length;
    }
}

// Without a tooltip every add also queues a refresh, so a repeated add would show as another
// modify.
TEST_F(TrayIconTest, ActiveCallsTheShellOnlyOnAChange) {
    // Deactivating a component that was never active makes no call.
    tray->SetActive(false);
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    tray->SetActive(true);
    RunLoop();
    // The first four calls are the add; the trailing image and tip are the refresh the loop runs
    // because the tooltip is empty.
    EXPECT_EQ(TakeCalls(),
              (Strings{"create", "image none", "tip ''", "show", "image none", "tip ''"}));
    tray->SetActive(true);
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(tray->Active());
    // Removal happens at once, with no loop pass.
    tray->SetActive(false);
    EXPECT_EQ(TakeCalls(), Strings{"destroy"});
    tray->SetActive(false);
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(tray->Active());
}

TEST_F(TrayIconTest, WritesWhileInactiveOnlyWaitForTheNextActivation) {
    tray->SetActive(true);
    tray->SetActive(false);
    TakeCalls();
    TIcon picture;
    picture.SetImage(Pixels(16, 16));
    tray->SetIcon(&picture);
    tray->SetToolTip("Barzellette");
    // Runs the refresh that the first activation posted; with the component inactive, neither it
    // nor the icon and tooltip writes reach the shell.
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    tray->SetActive(true);
    // The add carries the stored 16x16 image and tooltip; with a tooltip set, the add is all.
    EXPECT_EQ(TakeCalls(), (Strings{"create", "image 16x16", "tip 'Barzellette'", "show"}));
}

// Sees the icon data record.
class ProbedTrayIcon : public TTrayIcon {
public:
    using TTrayIcon::TTrayIcon;
    // Returns a reference into the component, so a record taken once follows later writes.
    const NOTIFYICONDATAA& Record() const { return iconData_; }
};

// The probe is never activated, yet each write updates its record.
TEST_F(TrayIconTest, RecordIsFilledFromTheComponentWhileActiveOrNot) {
    ProbedTrayIcon probe(nullptr);
    TIcon picture;
    picture.SetImage(Pixels(4, 4));
    probe.SetIcon(&picture);
    probe.SetToolTip(std::string(70, 'z'));
    const NOTIFYICONDATAA& record = probe.Record();
    EXPECT_EQ(record.cbSize, sizeof(NOTIFYICONDATAA));
    EXPECT_NE(record.hWnd, nullptr);
    EXPECT_EQ(record.uID, 0u);
    EXPECT_EQ(record.uFlags, 7u);
    EXPECT_EQ(record.uCallbackMessage, 1025u);
    EXPECT_EQ(record.hIcon, probe.Icon()->Handle());
    EXPECT_NE(record.hIcon, 0u);
    // Seventy characters are kept as the first 62, as in the tooltip test.
    EXPECT_EQ(std::string(record.szTip), std::string(62, 'z'));
    // Setting no icon empties the component's own icon, and the record's handle follows it to 0.
    probe.SetIcon(nullptr);
    EXPECT_EQ(record.hIcon, 0u) << "an empty icon has no handle";
    EXPECT_TRUE(TakeCalls().empty());
}

// An icon of the test's own at the inactive component's place in the notification area shows
// any modify the component would make.
TEST_F(TrayIconTest, InactiveComponentLeavesTheShellAlone) {
    ProbedTrayIcon probe(nullptr);
    probe.SetToolTip("mio");
    // Copying the probe's record gives the watcher the same window and identifier, so any modify
    // or delete aimed at the probe's place would land on it.
    NOTIFYICONDATAA watcher = probe.Record();
    std::strcpy(watcher.szTip, "sentinella");
    // The add must succeed for the later checks to mean anything.
    ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, &watcher), 1);
    TakeCalls();
    TIcon picture;
    picture.SetImage(Pixels(16, 16));
    probe.SetIcon(&picture);
    probe.SetToolTip("nuovo");
    // Deactivating an inactive component must not remove the watcher either.
    probe.SetActive(false);
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    // The shown icon keeps the watcher's text while the record has taken the new one.
    EXPECT_EQ(Shown().toolTip, "sentinella");
    EXPECT_EQ(std::string(probe.Record().szTip), "nuovo");
}

// With no tooltip the icon is added at once and modified once more when the loop runs, with
// what the component holds by then; with a tooltip the add is all.
TEST_F(TrayIconTest, ActivationWithoutToolTipRefreshesOnceFromTheLoop) {
    tray->SetActive(true);
    EXPECT_EQ(TakeCalls(), (Strings{"create", "image none", "tip ''", "show"}));
    // Fills the component's own icon in place after the add; only the refresh already queued can
    // carry it to the shell.
    tray->Icon()->SetImage(Pixels(32, 32));
    EXPECT_TRUE(TakeCalls().empty()) << "filling the icon in place calls nobody";
    RunLoop();
    // The refresh reads the component as it is now, so it shows the 32x32 image set after the add.
    EXPECT_EQ(TakeCalls(), (Strings{"image 32x32", "tip ''"}));
    // A second pass finds no refresh left, because activation queues only one.
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Shown().image.width, 32);
    EXPECT_TRUE(Shown().visible);
}

// With a tooltip at activation no refresh is queued, so the loop makes no call.
TEST_F(TrayIconTest, ActivationWithToolTipOnlyAdds) {
    tray->SetToolTip("x");
    tray->SetActive(true);
    TakeCalls();
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
}

// The refresh queued by activation is still delivered, but it finds the component inactive and
// makes no call.
TEST_F(TrayIconTest, RefreshThatArrivesAfterDeactivationCallsNobody) {
    tray->SetActive(true);
    tray->SetActive(false);
    TakeCalls();
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(TrayIconTest, WritingIconCopiesAnotherObjectButIgnoresItsOwn) {
    tray->SetToolTip("t");
    tray->SetActive(true);
    tray->Icon()->SetImage(Pixels(8, 8));
    TakeCalls();
    TIcon* own = tray->Icon();

    // Passing the component's own icon is skipped without a call.
    tray->SetIcon(own);
    EXPECT_TRUE(TakeCalls().empty());

    TIcon same;
    same.SetImage(Pixels(8, 8));
    // Another icon with equal pixels is still copied and shown: the skip is by identity, not by
    // content.
    tray->SetIcon(&same);
    EXPECT_EQ(TakeCalls(), (Strings{"image 8x8", "tip 't'"}));

    TIcon other;
    other.SetImage(Pixels(24, 12));
    tray->SetIcon(&other);
    EXPECT_EQ(TakeCalls(), (Strings{"image 24x12", "tip 't'"}));
    // The component keeps its own icon object and copies the pixels into it.
    EXPECT_EQ(tray->Icon(), own) << "never replaced";
    // Emptying the source afterwards leaves the component's 24-pixel width, so the pixels were
    // copied.
    other.SetImage({});
    EXPECT_EQ(tray->Icon()->Width(), 24) << "a copy, not a share";
}

// One row of the click table: the mouse messages sent to the shown icon, in order, and the events
// expected from them.
struct ClickCase {
    const char* name;
    std::vector<int> messages;
    Strings events;
};

// Lets gtest print a case by its name.
void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayClickTest : public TrayIconTest, public ::testing::WithParamInterface<ClickCase> {};

// Events are queued: nothing is raised while the messages arrive, only when the loop runs, and
// left clicks never open a popup menu.
TEST_P(TrayClickTest, MouseMessagesBecomeEventsFromTheLoop) {
    tray->SetActive(true);
    for (int message : GetParam().messages) {
        Shown().Mouse(message);
    }
    EXPECT_TRUE(events.empty());
    RunLoop();
    EXPECT_EQ(events, GetParam().events);
    EXPECT_TRUE(env.backend.menus.empty());
}

// Click: a left release is a click. DoubleClick: release, double-click, release raise click,
// dblclick, click in that order. Ignored: moves, presses, middle-button messages, a right
// double-click and one raw message number raise nothing.
INSTANTIATE_TEST_SUITE_P(
    Clicks, TrayClickTest,
    ::testing::Values(ClickCase{"Click", {WM_LBUTTONUP}, {"click"}},
                      ClickCase{"DoubleClick",
                                {WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
                                {"click", "dblclick", "click"}},
                      ClickCase{"Ignored",
                                {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK,
                                 WM_MBUTTONDOWN, WM_MBUTTONUP, 0x209},
                                {}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// With both handlers cleared, the same messages must pass without failing and without showing a
// menu.
TEST_F(TrayIconTest, ClicksWithoutHandlersDoNothing) {
    tray->OnClick = nullptr;
    tray->OnDblClick = nullptr;
    tray->SetActive(true);
    Shown().Mouse(WM_LBUTTONUP);
    Shown().Mouse(WM_LBUTTONDBLCLK);
    RunLoop();
    EXPECT_TRUE(env.backend.menus.empty());
}

// Adds a two-item popup whose items record their choice, and a right-click handler that records
// sender, button, shift and position.
class TrayMenuTest : public TrayIconTest {
protected:
    TrayMenuTest() {
        for (const char* caption : {"Primo", "Secondo"}) {
            // Each item is created with the menu as its owner and then added to its Items.
            auto* item = new TMenuItem(&menu);
            item->Caption = caption;
            item->OnClick = [this](TObject* sender) {
                events.push_back("chose " + static_cast<TMenuItem*>(sender)->Caption);
            };
            menu.Items()->Add(item);
        }
        tray->OnRightClick = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                    int y) {
            events.push_back(std::string("right ") + (sender == tray.get() ? "" : "stranger ") +
                             (button == mbRight ? "mbRight " : "other button ") +
                             (shift == TShiftState() ? "" : "shifted ") + std::to_string(x) + "," +
                             std::to_string(y));
        };
        // The backend's cursor position is what the right-click handler and the popup get as their
        // coordinates.
        env.backend.cursor = {611, 742};
        // A tooltip before activation means no refresh is queued, so the tests' loop passes carry
        // only their own events.
        tray->SetToolTip("t");
        tray->SetActive(true);
    }

    TPopupMenu menu{nullptr};
};

TEST_F(TrayMenuTest, RightClickBringsTheProgramForwardServesWhatWaitsThenShowsTheMenu) {
    tray->PopupMenu = &menu;
    // A second hidden window whose message is posted after the right click; its handler records
    // when it is served.
    HWND other = AllocateHWnd([&](TMessage&) { events.push_back("pending served"); });
    // The backend picks item index 1, 'Secondo', when the popup opens.
    env.backend.menuChoices.push_back({1});
    // Runs while the popup is up and records how many times the program had been brought forward
    // by then.
    env.backend.whilePopupMenu = [&] {
        events.push_back("menu up, forward " + std::to_string(env.backend.broughtForward));
    };

    Shown().Mouse(WM_RBUTTONUP);
    PostMessageA(other, WM_USER + 40, 0, 0);
    RunLoop();
    DeallocateHWnd(other);

    // The message posted behind the right click is served before the popup shows. The program has
    // been brought forward once by the time the popup is up. OnRightClick is raised after the
    // popup returns, and the chosen item's click comes last.
    EXPECT_EQ(events, (Strings{"pending served", "menu up, forward 1", "right mbRight 611,742",
                               "chose Secondo"}));
    ASSERT_EQ(env.backend.menus.size(), 1u);
    // The popup opens at the cursor and lists both items.
    EXPECT_EQ(env.backend.menus[0].at, (backend::Point{611, 742}));
    ASSERT_EQ(env.backend.menus[0].items.size(), 2u);
    EXPECT_EQ(env.backend.menus[0].items[0].caption, "Primo");
}

// Without a PopupMenu the handler is raised with nothing brought forward and no menu shown.
TEST_F(TrayMenuTest, RightClickWithoutMenuRaisesOnRightClickAtOnceAndBringsNothingForward) {
    Shown().Mouse(WM_RBUTTONUP);
    RunLoop();
    EXPECT_EQ(events, Strings{"right mbRight 611,742"});
    EXPECT_EQ(env.backend.broughtForward, 0);
    EXPECT_TRUE(env.backend.menus.empty());
}

// Destroying an active component removes its icon; a component deactivated first makes no call.
TEST_F(TrayIconTest, DestroyingRemovesTheIconOnlyWhenActive) {
    tray->SetActive(true);
    TakeCalls();
    tray.reset();
    EXPECT_EQ(TakeCalls(), Strings{"destroy"});
    EXPECT_TRUE(env.backend.trayIcons.empty());

    tray = std::make_unique<TTrayIcon>(nullptr);
    tray->SetActive(true);
    tray->SetActive(false);
    TakeCalls();
    tray.reset();
    EXPECT_TRUE(TakeCalls().empty());
}

// The refresh posted by the activation goes with the component's hidden window.
TEST_F(TrayIconTest, RefreshPendingAtDestructionIsLost) {
    tray->SetActive(true);
    tray.reset();
    // Drops the add and the destroy, so only what the loop does is checked.
    TakeCalls();
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
}

// In a running program the write is not stored: it reads back false and shows nothing.
TEST_F(TrayIconTest, ShowDesigningNeitherShowsNorStoresInARunningProgram) {
    tray->SetShowDesigning(true);
    EXPECT_FALSE(tray->ShowDesigning());
    RunLoop();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(env.backend.trayIcons.empty());
}

// A form that owns a tray icon and its menu, as the program's main window does.
class TTrayForm : public TForm {
public:
    using TForm::TForm;
    TTrayIcon* TrayIcon1 = nullptr;
    TPopupMenu* Popup = nullptr;
    TMenuItem* Esci = nullptr;

protected:
    // Ties each object name in the layout to a member, so after loading the members point at the
    // created objects; the strings must match the names in kTrayForm.
    void DeclareBindings(TLayoutBindings& bindings) override {
        bindings.Member("TrayIcon1", TrayIcon1);
        bindings.Member("Popup", Popup);
        bindings.Member("Esci", Esci);
    }
};

// The layout's tray icon, with %TIP% standing for its ToolTip line.
constexpr const char* kTrayForm = R"(object TrayForm: TTrayForm
  Caption = 'Nascosta'
  ClientHeight = 10
  ClientWidth = 10
  object TrayIcon1: TTrayIcon
    Active = True
    ShowDesigning = False
    Icon.Resource = 'TRAYICON'
%TIP%    PopupMenu = Popup
  end
  object Popup: TPopupMenu
    object Esci: TMenuItem
      Caption = 'Esci'
    end
  end
end
)";

// One layout variant: the line put in place of %TIP%, the calls expected while the form loads, and
// those expected in the first loop pass.
struct LayoutCase {
    const char* name;
    const char* toolTipLine;
    Strings whileLoading;
    Strings firstLoopPass;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayLayoutTest : public TrayIconTest, public ::testing::WithParamInterface<LayoutCase> {};

// Active comes first and adds the icon while its image is still empty; the stored image then
// arrives without a shell call, and only a later refresh shows it.
TEST_P(TrayLayoutTest, StoredImageIsInTheNotificationAreaAfterTheFirstLoopPass) {
    // A 32 x 32, 8-bit picture whose every pixel is palette index 1 and whose mask hides nothing,
    // so the shown image should be opaque 0xC04020 throughout.
    TestPicture picture{.width = 32, .height = 32, .bitCount = 8, .palette = {0x000000, 0xC04020}};
    picture.pixels.assign(32 * 32, 1);
    picture.mask.assign(32 * 32, false);
    Bytes ico = IconFile(1, 1, 8, DibBytes(picture), 32, 32);
    // Stored under the name the layout's Icon.Resource gives.
    env.AddResource("TRAYICON", std::string(ico.begin(), ico.end()));
    std::string layout = kTrayForm;
    // 5 is the length of %TIP%; the WithoutToolTip line is empty, so the marker just disappears.
    layout.replace(layout.find("%TIP%"), 5, GetParam().toolTipLine);
    env.AddLayout("TTRAYFORM", layout);

    TTrayForm* form = nullptr;
    // Loads the form from the layout: the component is created and set active with no image yet,
    // and only then gets the stored image.
    env.app.CreateForm(form);
    ASSERT_NE(form->TrayIcon1, nullptr);
    EXPECT_EQ(form->TrayIcon1->PopupMenu, form->Popup);
    EXPECT_EQ(TakeCalls(), GetParam().whileLoading);

    // The refresh queued at activation, when the tooltip was still empty, runs now in both cases.
    RunLoop();
    EXPECT_EQ(TakeCalls(), GetParam().firstLoopPass);
    EXPECT_EQ(Shown().image.width, 32);
    EXPECT_EQ(Shown().image.argb.at(0), 0xFFC04020u);

    // Item 0 is Esci; the right click must open the loaded form's popup and raise that item's
    // click.
    env.backend.menuChoices.push_back({0});
    form->Esci->OnClick = [this](TObject*) { events.push_back("esci"); };
    Shown().Mouse(WM_RBUTTONUP);
    RunLoop();
    EXPECT_EQ(events, Strings{"esci"});
}

// WithoutToolTip: the add shows no image, and the first loop pass brings the 32x32 image.
// WithToolTip: the ToolTip line follows the image, so writing it while active makes a modify that
// already shows the image. The refresh queued at the empty-tooltip add still runs in the loop and
// repeats it.
INSTANTIATE_TEST_SUITE_P(Layouts, TrayLayoutTest,
                         ::testing::Values(LayoutCase{"WithoutToolTip",
                                                      "",
                                                      {"create", "image none", "tip ''", "show"},
                                                      {"image 32x32", "tip ''"}},
                                           LayoutCase{"WithToolTip",
                                                      "    ToolTip = 'Tralalino!'\n",
                                                      {"create", "image none", "tip ''", "show",
                                                       "image 32x32", "tip 'Tralalino!'"},
                                                      {"image 32x32", "tip 'Tralalino!'"}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return info.param.name;
                         });

}  // namespace
