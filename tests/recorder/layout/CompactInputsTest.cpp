#include "capture/engines/CameraDeviceList.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/layout/CompactInputToggles.h"
#include "support/SyntheticCamera.h"
#include "ui/tokens/Theme.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace pal {
namespace {

using S = PermissionStatus;

// Probes that answer what the test says: the status before the press, and what a request finds.
struct FakeSystem {
    S before = S::notDetermined;
    bool requestGrants = false;
    bool cameraConnected = true;
    std::vector<PermissionKind> settingsOpened;
    bool settingsProgramExists = true;
    bool pressing = false;

    PermissionProbes probes(PermissionKind kind)
    {
        PermissionProbes p;
        p.screenRecording = [] { return true; };
        p.captureAuthorization = [this, kind](PermissionKind k) { return k == kind ? before : S::granted; };
        p.requestAccess = [this](PermissionKind) { return requestGrants; };
        // Reads before the press give the status before it; later reads are the request's answer.
        p.inputMonitoring = [this, kind] {
            return kind != PermissionKind::inputMonitoring || (pressing ? requestGrants : before == S::granted);
        };
        return p;
    }
};

struct ToggleCase {
    const char* name;
    CompactInput input;
    S before;
    bool requestGrants;
    bool cameraConnected;
    bool settingsProgramExists;
    CompactInputChoices start;
    CompactInputChoices expected;
    CompactToggleOutcome outcome;
    bool opensSettings;
};

CompactInputChoices with(bool systemAudio, bool microphone, bool keys, bool camera)
{
    CompactInputChoices choices;
    choices.options.systemAudio = systemAudio;
    choices.options.microphone = microphone;
    choices.options.keyboardEvents = keys;
    choices.cameraEnabled = camera;
    return choices;
}

TEST(CompactInputToggles, APressAsksForPermissionBeforeSwitchingOnAndNeverSwitchesOnWhenRefused)
{
    using O = CompactToggleOutcome;
    using I = CompactInput;
    const auto off = with(false, false, false, false);
    const ToggleCase cases[] = {
        {"microphone never asked, then allowed", I::microphone, S::notDetermined, true, true, true, off, with(false, true, false, false), O::toggled, false},
        {"microphone never asked, then refused", I::microphone, S::notDetermined, false, true, true, off, off, O::toggled, false},
        {"microphone refused before: settings", I::microphone, S::denied, true, true, true, off, off, O::settingsOpened, true},
        {"microphone refused, no settings program", I::microphone, S::denied, true, true, false, off, off, O::needsExplanation, true},
        {"microphone allowed flips off", I::microphone, S::granted, false, true, true, with(false, true, false, false), off, O::toggled, false},
        {"keys never asked, then allowed", I::keyboardActivity, S::notDetermined, true, true, true, off, with(false, false, true, false), O::toggled, false},
        {"keys refused and still refused", I::keyboardActivity, S::denied, false, true, true, off, off, O::settingsOpened, true},
        {"keys refused, now allowed: stays off", I::keyboardActivity, S::denied, true, true, true, off, off, O::toggled, false},
        {"camera allowed with a camera", I::camera, S::granted, false, true, true, off, with(false, false, false, true), O::toggled, false},
        {"camera allowed, on again off", I::camera, S::granted, false, true, true, with(false, false, false, true), off, O::toggled, false},
        {"camera allowed, none connected", I::camera, S::granted, false, false, true, off, off, O::toggled, false},
        {"camera never asked, then allowed", I::camera, S::notDetermined, true, true, true, off, with(false, false, false, true), O::toggled, false},
        {"camera allowed but none connected", I::camera, S::notDetermined, true, false, true, off, off, O::toggled, false},
        {"camera refused before: settings", I::camera, S::denied, true, true, true, off, off, O::settingsOpened, true},
        {"system audio flips whatever", I::systemAudio, S::denied, false, false, false, off, with(true, false, false, false), O::toggled, false},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.before = c.before;
        system.requestGrants = c.requestGrants;
        system.settingsProgramExists = c.settingsProgramExists;
        const PermissionKind kind = compactInputPermission(c.input).value_or(PermissionKind::microphone);
        RecordingPermissions permissions(system.probes(kind));
        // Nothing is known of a permission before the first probe; on this desktop a probe always
        // decides, so "never asked" is the state before any.
        if (c.before != S::notDetermined)
            permissions.refresh();
        system.pressing = true;
        auto backend = std::make_shared<test::SyntheticCameraBackend>();
        if (!c.cameraConnected)
            backend->listed.clear();
        CameraDeviceListModel cameras{CameraDeviceProvider(backend)};

        CompactInputChoices choices = c.start;
        const CompactToggleOutcome outcome = pressCompactInput(c.input, choices, permissions, cameras, [&](PermissionKind k) {
            system.settingsOpened.push_back(k);
            return system.settingsProgramExists;
        });
        EXPECT_EQ(choices, c.expected);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(system.settingsOpened.size(), c.opensSettings ? 1u : 0u);
        if (c.opensSettings && !system.settingsOpened.empty()) {
            EXPECT_EQ(system.settingsOpened.front(), kind);
        }
    }
}

TEST(CompactInputToggles, KeysADesktopCanNeverShowAreExplainedNotAskedFor)
{
    FakeSystem system;
    PermissionProbes probes = system.probes(PermissionKind::inputMonitoring);
    probes.reason = [](PermissionKind) { return QStringLiteral("Keys of other apps aren't shown here."); };
    probes.unavailable = [](PermissionKind kind) { return kind == PermissionKind::inputMonitoring; };
    RecordingPermissions permissions(probes);
    permissions.refresh();
    CameraDeviceListModel cameras{CameraDeviceProvider(std::make_shared<test::SyntheticCameraBackend>())};
    CompactInputChoices choices;
    std::vector<PermissionKind> opened;
    const auto outcome = pressCompactInput(CompactInput::keyboardActivity, choices, permissions, cameras, [&](PermissionKind kind) {
        opened.push_back(kind);
        return true;
    });
    EXPECT_EQ(outcome, CompactToggleOutcome::needsExplanation);
    EXPECT_FALSE(choices.options.keyboardEvents);
    EXPECT_TRUE(opened.empty()) << "no settings can allow it";
    EXPECT_EQ(compactInputRefusal(CompactInput::keyboardActivity, permissions),
              "Keyboard Activity isn't available. Keys of other apps aren't shown here.");

    CompactInputToggles toggles;
    toggles.setPermissions(permissions);
    EXPECT_EQ(toggles.button(CompactInput::keyboardActivity)->toolTip(), compactInputRefusal(CompactInput::keyboardActivity, permissions));
}

// A refusal with a known cause says only the cause: sending the user to the desktop's settings when
// nothing is plugged in, or when only a group may open the device, is advice nothing can follow.
TEST(CompactInputToggles, ARefusalPointsToTheSettingsOnlyWhenItsCauseIsUnknown)
{
    struct Case {
        CompactInput input;
        PermissionKind kind;
        const char* reason;
        const char* expected;
    };
    const Case cases[] = {
        {CompactInput::microphone, PermissionKind::microphone, "No microphone is connected.",
         "Microphone isn't available. No microphone is connected."},
        {CompactInput::camera, PermissionKind::camera,
         "The camera can't be opened (Permission denied). Ask your administrator to add you to the \"video\" group.",
         "Camera isn't available. The camera can't be opened (Permission denied). Ask your administrator to add you to "
         "the \"video\" group."},
        {CompactInput::microphone, PermissionKind::microphone, "",
         "Microphone isn't available. Allow it in your desktop's settings, then try again."},
    };
    for (const auto& c : cases) {
        FakeSystem system;
        system.before = S::denied;
        PermissionProbes probes = system.probes(c.kind);
        probes.reason = [&c](PermissionKind kind) { return kind == c.kind ? QString::fromUtf8(c.reason) : QString(); };
        RecordingPermissions permissions(probes);
        permissions.refresh();
        EXPECT_EQ(compactInputRefusal(c.input, permissions).toStdString(), c.expected) << c.reason;
    }
}

TEST(CompactInputToggles, TheRowShowsChoicesAndStatusesAndReportsPresses)
{
    CompactInputToggles toggles;
    FakeSystem system;
    system.before = S::denied;
    RecordingPermissions permissions(system.probes(PermissionKind::microphone));
    permissions.refresh();
    toggles.setPermissions(permissions);
    toggles.setChoices(with(true, false, false, true));
    toggles.show();

    EXPECT_TRUE(toggles.button(CompactInput::systemAudio)->isOn());
    EXPECT_TRUE(toggles.button(CompactInput::camera)->isOn());
    EXPECT_EQ(toggles.button(CompactInput::microphone)->permissionStatus(), S::denied);
    EXPECT_EQ(toggles.button(CompactInput::systemAudio)->permissionStatus(), S::granted);

    QSignalSpy pressed(&toggles, &CompactInputToggles::pressed);
    for (const CompactInput input : allCompactInputs)
        QTest::mouseClick(toggles.button(input), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(pressed.count(), 4);
    EXPECT_EQ(pressed.at(1).at(0).value<CompactInput>(), CompactInput::microphone);
    // A disabled row (while recording) reports nothing.
    toggles.setEnabled(false);
    QTest::mouseClick(toggles.button(CompactInput::camera), Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 4);
}

void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

TEST(CompactButtons, SourceButtonsShowTheKindTheChoiceAndHover)
{
    struct Case {
        bool selected, hasSelection, hovering;
        QColor symbol, fill, dot;
    };
    const QColor clear(Qt::transparent);
    const QColor hoverFill = QColor::fromRgbF(0.18, 0.188, 0.204);
    const QColor wash = Theme::withOpacity(Theme::accent(), 0.18);
    const Case cases[] = {
        {true, true, false, Theme::accentSoft(), wash, Theme::accent()},
        {true, true, true, Theme::accentSoft(), wash, Theme::accent()}, // hover leaves a chosen kind as it is
        {false, true, false, Theme::textSecondary(), clear, Theme::textTertiary()},
        {false, false, false, Theme::textSecondary(), clear, clear},
        {false, false, true, Theme::textSecondary(), hoverFill, clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.hasSelection << c.hovering);
        CompactSourceButton button(CaptureSourceKind::window, c.selected, c.hasSelection);
        hover(&button, c.hovering);
        const auto look = button.look();
        EXPECT_EQ(look.symbol, c.symbol);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.dot, c.dot);
        EXPECT_EQ(look.border, clear);
        EXPECT_EQ(button.isChecked(), c.selected);
        EXPECT_EQ(button.size(), QSize(42, 42));
    }
    const std::pair<CaptureSourceKind, const char*> titles[] = {{CaptureSourceKind::display, "Display"},
                                                                {CaptureSourceKind::window, "Window"},
                                                                {CaptureSourceKind::area, "Area"},
                                                                {CaptureSourceKind::iosDevice, "Device"}};
    for (const auto& [kind, title] : titles) {
        CompactSourceButton button(kind, false, false);
        EXPECT_EQ(button.toolTip(), title);
        EXPECT_EQ(button.accessibleName(), title);
    }
}

TEST(CompactButtons, InputButtonsShowOnStateAndOnlyARefusalGetsTheWarningDot)
{
    const QColor clear(Qt::transparent);
    for (const S status : {S::notDetermined, S::granted, S::denied})
        for (const bool on : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(status) << on);
            CompactInputButton button("mic.fill", "Microphone", on, status);
            hover(&button, true);
            const auto look = button.look();
            EXPECT_EQ(look.symbol, on ? Theme::accentSoft() : Theme::textSecondary());
            EXPECT_EQ(look.fill, on ? Theme::withOpacity(Theme::accent(), 0.18) : QColor::fromRgbF(0.18, 0.188, 0.204));
            EXPECT_EQ(look.border, on ? Theme::withOpacity(Theme::accent(), 0.45) : clear);
            EXPECT_EQ(look.dot, status == S::denied ? QColor::fromRgbF(1.0, 0.36, 0.42) : clear);
            EXPECT_EQ(button.toolTip(), status == S::denied ? "Microphone permission is required" : "Microphone");
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&button);
            EXPECT_EQ(heard->role(), QAccessible::CheckBox) << "a toggle to screen readers";
            EXPECT_EQ(bool(heard->state().checked), on);
            button.click();
            EXPECT_EQ(button.isOn(), on) << "a press is reported; the bar turns the input";
            EXPECT_EQ(button.size(), QSize(36, 36));
        }
    // The dot is drawn in the top trailing corner, 4 in from the edges.
    CompactInputButton refused("mic.fill", "Microphone", false, S::denied);
    QImage image(refused.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    refused.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor centre = image.pixelColor(36 - 4 - 3, 4 + 3);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 140);
}

} // namespace
} // namespace pal
