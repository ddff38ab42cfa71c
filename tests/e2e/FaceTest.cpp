// TALVO's face worked as a person works it: real pointer and key events through the X server
// (xdotool), under a real window manager (openbox) on a private display, in the Standalone
// application and in Debian's LV2 host jalv.gtk3. What a scenario changed is read back from
// outside the process: the Standalone's settings file, written when it quits, and in jalv.gtk3
// the level of a test tone that TALVO's JACK ports carry. Screenshots (xwd) show what the face
// looked like. Each scenario has a display, a window manager, a home folder and (in jalv.gtk3) a
// JACK server of its own, all stopped by their process ids when it ends.

#include "Desktop.h"
#include "Hosts.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace
{
// A control on the face: where it is (face pixels, from the editor's layout) and, for the
// parameter behind it, its range, step and default.
struct Control
{
    const char* parameterId;
    Rect bounds;
    double minimum, maximum, step, defaultValue;

    double range() const { return maximum - minimum; }
};

const Control high { "hiShelfGain", { 15, 78, 80, 80 }, -6.0, 6.0, 0.1, 0.0 };
const Control bell2k { "bell2kHzGain", { 61, 192, 80, 80 }, -6.0, 6.0, 0.1, 0.0 };
const Control low { "lowShelfGain", { 61, 426, 80, 80 }, -6.0, 6.0, 0.1, 0.0 };
const Control bell500 { "bell500HzGain", { 15, 317, 80, 80 }, -6.0, 6.0, 0.1, 0.0 };
const Control color { "colorAmount", { 166, 150, 80, 80 }, 0.0, 100.0, 1.0, 0.0 };
const Control output { "outputGain", { 185, 426, 80, 80 }, -10.0, 10.0, 0.1, 0.0 };
const Control tilt { "tiltGain", { 185, 272, 80, 80 }, -6.0, 6.0, 0.1, 0.0 };
const Control analog { "analogEnabled", { 166, 100, 68, 29 }, 0.0, 1.0, 1.0, 0.0 };
const Rect infoButton { 283, 9, 18, 17 };
// The meters move with the audio: left out of every comparison.
const std::vector<Rect> meters { { 19, 171, 23, 127 }, { 262, 51, 23, 127 } };
// A spot on the face's background, away from every control.
constexpr int emptyX = 150, emptyY = 555;

// Drag: the combined horizontal and upward movement that sweeps the whole range, and how much
// finer Shift makes it. The mouse wheel: JUCE moves 0.15 of the range per wheel unit, and X11's
// wheel button is 50/256 of a unit; at least one step of the parameter per notch.
constexpr double pixelsForFullRange = 250.0;
constexpr double fineFactor = 10.0;
constexpr double wheelShareOfRange = 0.15 * 50.0 / 256.0;

// A control's area with the value popup that may stand beside it.
Rect withValuePopup (const Rect& control)
{
    return { control.x - 60, control.y, control.width + 120, control.height };
}

double snapped (double value, const Control& c)
{
    return std::clamp (c.minimum + std::round ((value - c.minimum) / c.step) * c.step, c.minimum, c.maximum);
}

// The Standalone at 100 %, 150 % and 200 % (on a screen large enough), and jalv.gtk3.
enum class HostKind { standalone, standaloneAt150, standaloneAt200, jalv };

int zoomOf (HostKind kind)
{
    return kind == HostKind::standaloneAt150 ? 150 : kind == HostKind::standaloneAt200 ? 200 : 100;
}

// One scenario on a face in a host: the steps a person takes and what they must see.
class Face
{
public:
    Face (HostKind kindToUse)
        : kind (kindToUse),
          desktop (zoomOf (kind) > 100 ? 1600 : 1024, zoomOf (kind) > 100 ? 1400 : 768)
    {
        if (kind == HostKind::jalv)
            host = std::make_unique<JalvUnderTest> (desktop, TALVO_E2E_LV2);
        else
            host = std::make_unique<StandaloneUnderTest> (desktop, TALVO_E2E_STANDALONE, zoomOf (kind));
        // The pointer starts away from the face, as a person's would.
        desktop.moveMouse (5, 5);
        settled = shot();
    }

    ~Face()
    {
        if (::testing::Test::HasFailure())
            for (const auto& [name, picture] : failurePictures)
                picture.save (std::string (TALVO_E2E_ARTEFACTS) + "/" + name + ".ppm", { 0, 0, picture.width, picture.height });
    }

    HostKind kind;
    PrivateDesktop desktop;
    std::unique_ptr<HostUnderTest> host;
    Screenshot settled; // the face at rest when the scenario began (or last settled)

    StandaloneUnderTest& standalone() { return dynamic_cast<StandaloneUnderTest&> (*host); }
    bool isStandalone() const { return kind != HostKind::jalv; }
    JalvUnderTest& jalv() { return dynamic_cast<JalvUnderTest&> (*host); }

    Screenshot shot() const { return desktop.screenshot(); }
    // A rectangle in design pixels of the face (at 100 %) on the screen, at the face's zoom.
    Rect onScreen (const Rect& faceRect) const
    {
        const auto z = host->zoom;
        const auto at = [z] (int v) { return static_cast<int> (std::lround (v * z)); };
        return { host->face.x + at (faceRect.x), host->face.y + at (faceRect.y), at (faceRect.right()) - at (faceRect.x),
                 at (faceRect.bottom()) - at (faceRect.y) };
    }
    std::vector<Rect> meterMasks() const
    {
        std::vector<Rect> masks;
        for (const auto& m : meters)
            masks.push_back (onScreen (m));
        return masks;
    }

    void pointAt (const Rect& faceRect)
    {
        const auto r = onScreen (faceRect);
        desktop.moveMouse (r.x + r.width / 2, r.y + r.height / 2);
    }

    // Right-clicks the control and waits for its menu; the menu's area on the screen.
    Rect openMenu (const Control& c)
    {
        const auto before = shot();
        pointAt (c.bounds);
        desktop.click (3);
        Rect menu;
        const auto knob = onScreen (c.bounds);
        // The menu is what changed beside the control; the control itself may be covered.
        waitFor ([&]
        {
            menu = shot().differenceBox (before, onScreen ({ 0, 0, faceWidth, faceHeight }), meterMasks());
            return menu.width > 100 && menu.height > 30;
        }, 5s, 50ms);
        keep ("menu-open", shot());
        EXPECT_GT (menu.width, 100) << "no menu appeared";
        // Next to the control: it touches the control or stands within a few pixels of it.
        EXPECT_TRUE (menu.right() >= knob.x - 8 && menu.x <= knob.right() + 8 && menu.bottom() >= knob.y - 8
                     && menu.y <= knob.bottom() + 8)
            << "menu at " << menu.x << "," << menu.y << " " << menu.width << "x" << menu.height << ", control at "
            << knob.x << "," << knob.y;
        return menu;
    }

    // Clicks the menu's item by its index (each item is one row of the menu's height).
    void chooseItem (const Rect& menu, int index, int itemCount)
    {
        const int rowHeight = menu.height / itemCount;
        desktop.hoverAndClick (menu.x + menu.width / 3, menu.y + rowHeight * index + rowHeight / 2,
                               { menu.x, menu.y + rowHeight * index, menu.width, rowHeight });
    }

    // After a menu closed: the face must look as `before` over the menu's area (the meters and
    // the named control aside) within 300 ms of the closing action.
    void expectMenuAreaRestored (const Screenshot& before, const Rect& menu, const Rect& changedControl = {})
    {
        auto masks = meterMasks();
        if (! changedControl.isEmpty())
            masks.push_back (onScreen (changedControl));
        const auto start = std::chrono::steady_clock::now();
        Rect stale;
        Screenshot last;
        bool restored = false;
        while (std::chrono::steady_clock::now() - start < 300ms)
        {
            last = shot();
            stale = last.differenceBox (before, menu, masks);
            if (stale.isEmpty())
            {
                restored = true;
                break;
            }
        }
        keep ("menu-closed", last);
        keep ("before-menu", before);
        EXPECT_TRUE (restored) << "300 ms after the menu closed, the face still differs over " << stale.x << ","
                               << stale.y << " " << stale.width << "x" << stale.height;
    }

    // The keyboard is with the host's own window (in the Standalone, its one window).
    void expectKeyboardWithHost()
    {
        const auto withHost = [this]
        {
            const auto focused = desktop.focusedWindow();
            if (focused == host->hostWindow)
                return true;
            // A GTK host (jalv.gtk3) keeps the keyboard in a small focus window of its own inside
            // its top-level window (a child with no children), where the window manager's "take
            // focus" message sends it. TALVO's windows lie deeper, inside the host's embedding.
            const auto children = desktop.childrenOf (host->hostWindow);
            return std::find (children.begin(), children.end(), focused) != children.end()
                   && desktop.childrenOf (focused).empty();
        };
        const bool back = waitFor (withHost, 2s);
        EXPECT_TRUE (back) << "the X input focus is on window " << desktop.focusedWindow() << ", not the host's "
                           << host->hostWindow;
    }

    // Opens the control's field through its menu, types the text and presses Return. Whether the
    // field closed (the text applied) or stayed open showing the text as not understood.
    bool typeValue (const Control& c, const std::string& text)
    {
        const auto before = shot();
        const auto menu = openMenu (c);
        chooseItem (menu, 1, 2); // "Enter value…"
        const auto fieldArea = onScreen (c.bounds).expanded (90);
        Screenshot withField;
        const bool opened = waitFor ([&]
        {
            withField = shot();
            return ! withField.differenceBox (before, fieldArea, meterMasks()).isEmpty()
                   && withField.differenceBox (before, menu, meterMasks()).width < menu.width;
        }, 3s, 30ms);
        EXPECT_TRUE (opened) << "no field opened";

        desktop.type (text);
        desktop.key ("Return");
        // A refused text leaves the field open, in red; an applied one closes it, and once the
        // value popup that shows the new value has gone, the face beside the knob is as before.
        bool refused = false, closed = false;
        auto masks = meterMasks();
        masks.push_back (onScreen (c.bounds));
        waitFor ([&]
        {
            const auto now = shot();
            refused = hasRefusalColour (now, fieldArea);
            closed = ! refused && now.differenceBox (before, fieldArea, masks).isEmpty();
            return refused || closed;
        }, 5s, 30ms);
        EXPECT_TRUE (refused || closed) << "the field neither closed nor showed the text as refused";
        if (! closed)
            return false;
        expectKeyboardWithHost();
        return true;
    }

    static bool hasRefusalColour (const Screenshot& s, const Rect& area)
    {
        int count = 0;
        for (int y = std::max (0, area.y); y < std::min (area.bottom(), s.height); ++y)
            for (int x = std::max (0, area.x); x < std::min (area.right(), s.width); ++x)
            {
                const auto p = s.at (x, y);
                const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                count += (r > 0xd0 && g < 0x80 && b < 0x80) ? 1 : 0;
            }
        return count > 20;
    }

    // A press on the control, a movement of (dx, dy) in small steps with the button held, then
    // the release; `whileHeld` runs before the release.
    void drag (const Control& c, int dx, int dy, bool fine, const std::function<void()>& whileHeld = {})
    {
        pointAt (c.bounds);
        const auto r = onScreen (c.bounds);
        const int x0 = r.x + r.width / 2, y0 = r.y + r.height / 2;
        if (fine)
            desktop.xdotool ({ "keydown", "shift" });
        desktop.xdotool ({ "mousedown", "1" });
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            desktop.moveMouse (x0 + dx * i / steps, y0 + dy * i / steps);
        if (whileHeld)
            whileHeld();
        desktop.xdotool ({ "mouseup", "1" });
        if (fine)
            desktop.xdotool ({ "keyup", "shift" });
    }

    void keep (const std::string& name, const Screenshot& s) { failurePictures[name] = s; }

private:
    std::map<std::string, Screenshot> failurePictures;
};

//==============================================================================
struct Scenario
{
    const char* name;
    std::vector<HostKind> hosts;
    std::function<void (Face&)> run;
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> table {
        { "MenuClosedByEscapeLeavesTheFaceAsItWas", { HostKind::standalone, HostKind::jalv }, [] (Face& f)
          {
              const auto before = f.shot();
              const auto menu = f.openMenu (color);
              f.desktop.key ("Escape");
              f.expectMenuAreaRestored (before, menu);
              f.expectKeyboardWithHost();
          } },
        { "MenuClosedByAClickOutsideLeavesTheFaceAsItWas", { HostKind::standalone, HostKind::jalv }, [] (Face& f)
          {
              const auto before = f.shot();
              const auto menu = f.openMenu (tilt);
              f.desktop.moveMouse (f.host->face.x + emptyX, f.host->face.y + emptyY);
              f.desktop.click (1);
              f.expectMenuAreaRestored (before, menu);
              f.expectKeyboardWithHost();
          } },
        { "MenuClosedByChoosingAnItemLeavesTheFaceAsItWas", { HostKind::standalone, HostKind::jalv }, [] (Face& f)
          {
              const auto before = f.shot();
              const auto menu = f.openMenu (output);
              f.chooseItem (menu, 0, 2); // "Reset to default"
              // The knob shows its value in a popup beside it as it returns to the default.
              f.expectMenuAreaRestored (before, menu, withValuePopup (output.bounds));
              f.expectKeyboardWithHost();
          } },
        { "TypedValuesInEachUnitAreAppliedOrRefused", { HostKind::standalone }, [] (Face& f)
          {
              struct Typed { const Control* control; const char* text; std::optional<double> applied; };
              const std::vector<Typed> typed {
                  { &low, "-3,5", -3.5 },         // a decimal comma
                  { &high, "+2dB", 2.0 },
                  { &tilt, "-2.5 dB", -2.5 },
                  { &color, "65 %", 65.0 },
                  { &output, "-10", -10.0 },
                  { &bell2k, "12", 6.0 },         // held to the range
                  { &bell500, "loud", std::nullopt },
                  { &bell500, "5 %", std::nullopt }, // a number, in the wrong unit
              };
              std::map<std::string, double> expected;
              for (const auto& t : typed)
              {
                  SCOPED_TRACE (std::string (t.control->parameterId) + " <- \"" + t.text + "\"");
                  const bool applied = f.typeValue (*t.control, t.text);
                  EXPECT_EQ (applied, t.applied.has_value());
                  if (! applied)
                  {
                      // Left open for correcting; Escape closes it and changes nothing.
                      f.desktop.key ("Escape");
                      f.expectKeyboardWithHost();
                  }
                  expected[t.control->parameterId] = t.applied.value_or (t.control->defaultValue);
              }
              const auto parameters = f.standalone().quitAndReadParameters();
              for (const auto& [id, value] : expected)
                  EXPECT_NEAR (parameters.at (id), value, 1.0e-4) << id;
          } },
        { "TypedOutputGainIsHeard", { HostKind::jalv }, [] (Face& f)
          {
              const double atDefault = f.jalv().steadyOutputLevel();
              EXPECT_TRUE (f.typeValue (output, "-10"));
              EXPECT_NEAR (f.jalv().steadyOutputLevel() - atDefault, -10.0, 0.05);
              // A refused text leaves the level where it was.
              EXPECT_FALSE (f.typeValue (output, "quiet"));
              f.desktop.key ("Escape");
              f.expectKeyboardWithHost();
              EXPECT_NEAR (f.jalv().steadyOutputLevel() - atDefault, -10.0, 0.05);
              EXPECT_TRUE (f.typeValue (output, "-3,5"));
              EXPECT_NEAR (f.jalv().steadyOutputLevel() - atDefault, -3.5, 0.05);
          } },
        { "DragsMoveByRangeTimesDistanceOver250AndShiftTenTimesFiner", { HostKind::standalone }, [] (Face& f)
          {
              bool popupShown = false;
              f.drag (tilt, 0, -50, false, [&]
              {
                  // The value popup stands beside the knob while it turns.
                  const auto knob = f.onScreen (tilt.bounds);
                  popupShown = waitFor ([&]
                  {
                      const auto now = f.shot();
                      auto masks = f.meterMasks();
                      masks.push_back (knob);
                      return ! now.differenceBox (f.settled, knob.expanded (70), masks).isEmpty();
                  }, 2s, 30ms);
              });
              EXPECT_TRUE (popupShown) << "no value popup beside the knob while it turned";
              f.drag (high, 0, -50, true);
              f.drag (color, 30, 0, false);
              // Let the popup go before the next gesture.
              const auto faceArea = f.onScreen ({ 0, 0, faceWidth, faceHeight });
              auto masks = f.meterMasks();
              for (const auto* c : { &tilt, &high, &color })
                  masks.push_back (f.onScreen (c->bounds));
              EXPECT_TRUE (waitFor ([&] { return f.shot().differenceBox (f.settled, faceArea, masks).isEmpty(); }, 5s, 50ms))
                  << "the value popup stayed after the drags";

              const auto parameters = f.standalone().quitAndReadParameters();
              EXPECT_NEAR (parameters.at (tilt.parameterId), snapped (tilt.range() * 50.0 / pixelsForFullRange, tilt), 1.0e-4);
              EXPECT_NEAR (parameters.at (high.parameterId),
                           snapped (high.range() * 50.0 / pixelsForFullRange / fineFactor, high), 1.0e-4);
              EXPECT_NEAR (parameters.at (color.parameterId), snapped (color.range() * 30.0 / pixelsForFullRange, color), 1.0e-4);
          } },
        { "DragsAreHeardAndLeaveTheKeyboardWithTheHost", { HostKind::jalv }, [] (Face& f)
          {
              const double atDefault = f.jalv().steadyOutputLevel();
              f.drag (output, 0, 50, false); // down: 20 dB x 50 / 250 = -4 dB
              const double down = snapped (-output.range() * 50.0 / pixelsForFullRange, output);
              EXPECT_NEAR (f.jalv().steadyOutputLevel() - atDefault, down, 0.05);
              f.expectKeyboardWithHost();
              f.drag (output, 0, -50, true); // up, ten times finer: +0.4 dB
              const double fine = snapped (down + output.range() * 50.0 / pixelsForFullRange / fineFactor, output);
              EXPECT_NEAR (f.jalv().steadyOutputLevel() - atDefault, fine, 0.05);
              f.expectKeyboardWithHost();
              f.pointAt (output.bounds);
              f.desktop.click (1, 2);
              EXPECT_NEAR (f.jalv().steadyOutputLevel() - atDefault, 0.0, 0.05);
              f.expectKeyboardWithHost();
          } },
        { "DragsOnTheZoomedFaceMoveByTheFacesDistance", { HostKind::standaloneAt150, HostKind::standaloneAt200 },
          [] (Face& f)
          {
              // 50 screen pixels are 50 / zoom pixels of the face, which a knob counts.
              const std::vector<const Control*> knobs { &high, &bell2k, &low, &bell500, &color, &output, &tilt };
              for (const auto* c : knobs)
                  f.drag (*c, 0, -50, false);
              const auto parameters = f.standalone().quitAndReadParameters();
              for (const auto* c : knobs)
                  EXPECT_NEAR (parameters.at (c->parameterId),
                               snapped (c->defaultValue + c->range() * 50.0 / f.host->zoom / pixelsForFullRange, *c), 1.0e-4)
                      << c->parameterId;
          } },
        { "AZoomChosenOnTheFaceResizesTheWindowAndSticks", { HostKind::standaloneAt150 }, [] (Face& f)
          {
              // A right-click on the picture away from the controls: the zoom menu, "200 %" last.
              const auto before = f.shot();
              const auto spot = f.onScreen ({ emptyX, emptyY, 1, 1 });
              f.desktop.moveMouse (spot.x, spot.y);
              f.desktop.click (3);
              Rect menu;
              ASSERT_TRUE (waitFor ([&]
              {
                  menu = f.shot().differenceBox (before, f.host->face, f.meterMasks());
                  return menu.width > 60 && menu.height > 100;
              }, 5s, 50ms)) << "no zoom menu";
              f.chooseItem (menu, 5, 6); // under the "Zoom" heading: 100, 125, 150, 175, 200 %
              const bool grew = waitFor ([&]
              {
                  return f.desktop.windowGeometry (f.host->hostWindow).width == std::lround (faceWidth * 2.0) + 2;
              }, 5s, 50ms);
              EXPECT_TRUE (grew) << "the window is " << f.desktop.windowGeometry (f.host->hostWindow).width << " wide";
              const auto settings = juce::parseXML (juce::File (f.desktop.home()).getChildFile (".config/TALVO/editor.settings"));
              ASSERT_NE (settings, nullptr);
              EXPECT_EQ (settings->getChildByAttribute ("name", "zoomPercent")->getIntAttribute ("val"), 200);
          } },
        { "DoubleClickReturnsToTheDefault", { HostKind::standalone }, [] (Face& f)
          {
              f.drag (low, 0, -40, false);
              f.drag (bell2k, 0, -40, false);
              f.pointAt (bell2k.bounds);
              f.desktop.click (1, 2);
              const auto parameters = f.standalone().quitAndReadParameters();
              EXPECT_NEAR (parameters.at (low.parameterId), snapped (low.range() * 40.0 / pixelsForFullRange, low), 1.0e-4);
              EXPECT_NEAR (parameters.at (bell2k.parameterId), bell2k.defaultValue, 1.0e-4);
          } },
        { "MouseWheelStepsAShareOfTheRange", { HostKind::standalone }, [] (Face& f)
          {
              f.pointAt (tilt.bounds);
              f.desktop.click (4, 2); // two notches up
              f.pointAt (color.bounds);
              f.desktop.click (4, 3);
              f.pointAt (output.bounds);
              f.desktop.click (5, 1); // one notch down
              const auto notches = [] (const Control& c, int count)
              {
                  double value = c.defaultValue;
                  for (int i = 0; i < std::abs (count); ++i)
                      value = snapped (value + (count > 0 ? 1 : -1) * std::max (c.step, c.range() * wheelShareOfRange), c);
                  return value;
              };
              const auto parameters = f.standalone().quitAndReadParameters();
              EXPECT_NEAR (parameters.at (tilt.parameterId), notches (tilt, 2), 1.0e-4);
              EXPECT_NEAR (parameters.at (color.parameterId), notches (color, 3), 1.0e-4);
              EXPECT_NEAR (parameters.at (output.parameterId), notches (output, -1), 1.0e-4);
          } },
        { "AnalogSwitchTurnsOnWithAClick", { HostKind::standalone }, [] (Face& f)
          {
              f.pointAt (analog.bounds);
              f.desktop.click (1);
              const auto switchArea = f.onScreen (analog.bounds);
              EXPECT_TRUE (waitFor ([&] { return ! f.shot().differenceBox (f.settled, switchArea).isEmpty(); }, 2s))
                  << "the switch's picture did not change";
              EXPECT_NEAR (f.standalone().quitAndReadParameters().at (analog.parameterId), 1.0, 1.0e-6);
          } },
        { "InfoButtonOpensTheAboutWindowAndEscapeClosesIt", { HostKind::standalone, HostKind::jalv }, [] (Face& f)
          {
              f.pointAt (infoButton);
              f.desktop.click (1);
              const auto about = f.desktop.waitForWindow ("^About TALVO$", 10s);
              ASSERT_NE (about, 0u) << "no About window";
              EXPECT_TRUE (waitFor ([&] { return f.desktop.focusedWindow() == about; }, 3s))
                  << "the About window (" << about << ") does not have the keyboard: window " << f.desktop.focusedWindow()
                  << " has it";
              f.desktop.key ("Escape");
              EXPECT_TRUE (waitFor ([&] { return ! f.desktop.hasVisibleWindow ("^About TALVO$"); }, 5s))
                  << "the About window did not close";
          } },
    };
    return table;
}

struct Case
{
    const Scenario* scenario;
    HostKind host;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& s : scenarios())
        for (const auto h : s.hosts)
            all.push_back ({ &s, h });
    return all;
}

void PrintTo (const Case& c, std::ostream* out)
{
    *out << (c.host == HostKind::jalv ? "jalv.gtk3 " : "Standalone at " + std::to_string (zoomOf (c.host)) + " % ")
         << c.scenario->name;
}

class FaceScenario : public ::testing::TestWithParam<Case>
{
};

TEST_P (FaceScenario, AsAPersonWorksIt)
{
    Face face (GetParam().host);
    GetParam().scenario->run (face);
}

INSTANTIATE_TEST_SUITE_P (E2e, FaceScenario, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<Case>& info)
                          {
                              const auto host = info.param.host == HostKind::jalv ? std::string ("Jalv_")
                                                : info.param.host == HostKind::standalone
                                                    ? std::string ("Standalone_")
                                                    : "Standalone" + std::to_string (zoomOf (info.param.host)) + "_";
                              return host + info.param.scenario->name;
                          });
} // namespace
