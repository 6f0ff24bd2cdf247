// The person's window over the window stand-in, under Qt's offscreen platform: the same input
// given to the Qt widget and to the headless host makes the same events and the same picture.
#include "host/viewer/ControlWidget.h"
#include "control/events/ControlEvents.h"
#include "host/headless/HeadlessHost.h"
#include "host/viewer/ControlConnection.h"
#include "tests/support/DispatchClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewerControl.h"
#include "tools/samples/SampleImages.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// ToolId and LoadId are the dispatch ids that both hosts pass to Put and Call, so the headless run
// and the widget run set the same property and make the same call before the input is given.
constexpr DISPID ToolId = 5;
constexpr DISPID LoadId = 8;
// Events with this id add their first argument to Outcome::distances, both in Headless and in the
// widget's event handler.
constexpr DISPID DistanceEvent = ControlEvents::EventId::Distance;
constexpr int DistanceTool = 2;
// Both hosts and Run use this client size. The 1200×900 sample written in SetUp is larger in both
// directions, so the drag test expects both scroll bars to be shown.
constexpr int Width = 420;
constexpr int Height = 320;

// What a host showed and heard.
struct Outcome {
    // Each entry is built by LineOf from an event's id and its argument texts, in the order
    // received; ExpectSame compares the whole list, order included.
    std::vector<std::string> events; // "id arguments..."
    // Holds the first argument of each distance event in order, so a drag's successive readings
    // can be compared between hosts.
    std::vector<std::string> distances;
    // The client area only: Headless crops the host snapshot to GetClientRect, and Widget crops
    // the grab to ClientImage's size, so scroll bars never enter the comparison.
    QImage client;
    POINT scroll{0, 0};
    // Indexed by SB_HORZ and SB_VERT; true where that bar is shown.
    bool bars[2] = {false, false};
};

// The same input as the headless host gives it and as Qt delivers it to the widget.
struct Input {
    const char* name;
    // Either function may be null when an Input is only given to one host, as in the "two clicks"
    // and "nothing" inputs, which only Headless runs.
    std::function<void(headless::HeadlessHost&)> headless;
    std::function<void(viewer::ControlWidget&)> widget;
};

// Reads rows with pixels.width as the stride, so a buffer wider than the requested width still
// yields the top-left region; for example x=2, y=1 with a stride of 500 reads index 502. The alpha
// byte is forced opaque so the result compares equal with RGB32 grabs from Qt whatever the buffer
// holds there.
QImage ImageOf(const platform::WindowPixels& pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels.pixels[std::size_t(y) * pixels.width + x] | 0xFF000000u);
    return image;
}

// The pixels that differ; all of them when the sizes do.
int CountDiffering(const QImage& a, const QImage& b) {
    // A size mismatch counts as the larger area, for example 420×320 against 350×270 gives 134400,
    // so differing sizes never report zero.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

// The current style's scroll bar width; Headless gives it to the headless host so both client
// areas come out the same size.
int QtBarThickness() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

QPoint At(POINT point) {
    return QPoint(point.x, point.y);
}

// Returns the first child scroll bar with that orientation, or null when the widget has none.
QScrollBar* BarOf(viewer::ControlWidget& widget, Qt::Orientation orientation) {
    for (QScrollBar* bar : widget.findChildren<QScrollBar*>())
        if (bar->orientation() == orientation)
            return bar;
    return nullptr;
}

// For example, id 3 with arguments "1.5" and "2" gives "3 1.5 2".
std::string LineOf(DISPID id, const std::vector<std::string>& arguments) {
    std::string line = std::to_string(id);
    for (const std::string& argument : arguments)
        line += " " + argument;
    return line;
}

// Qt's delivery of a double-click: press, release, double-click, release.
void QtDoubleClick(QWidget& widget, QPoint point) {
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, point);
    // The explicit release supplies the final UP after the double-click, completing the DOWN, UP,
    // DBLCLK, UP sequence.
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, point);
}

void QtDrag(QWidget& widget, const std::vector<POINT>& points, Qt::KeyboardModifiers modifiers) {
    // The press and release carry the same modifiers as the moves, so a Shift drag reaches the
    // control with Shift on every message.
    QTest::mousePress(&widget, Qt::LeftButton, modifiers, At(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) {
        // A move has no causing button, so the button is NoButton while the buttons mask holds
        // LeftButton to mark the left button as held; the global position is mapped from the
        // widget point.
        QMouseEvent move(QEvent::MouseMove, At(points[i]), widget.mapToGlobal(At(points[i])),
                         Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&widget, &move);
    }
    QTest::mouseRelease(&widget, Qt::LeftButton, modifiers, At(points.back()));
}

void QtWheel(QWidget& widget, QPoint point, int delta) {
    // Only the vertical angle delta is set; -WHEEL_DELTA is one notch down, and no pixel delta,
    // phase or inversion is given.
    QWheelEvent wheel(point, widget.mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}

// A press with auto-repeats, then the release (X11 also sends auto-repeat releases).
void QtKeyHeld(QWidget& widget, Qt::Key key, int repeats) {
    // With repeats = 3 the widget gets four presses, three of them auto-repeats, each auto-repeat
    // preceded by an auto-repeat release, then one real release. The keys test pairs this with
    // four SB_LINERIGHT actions in the headless host.
    QTest::keyPress(&widget, key);
    for (int i = 0; i < repeats; ++i) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&widget, &release);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&widget, &press);
    }
    QTest::keyRelease(&widget, key);
}

// SetUp writes the ortho sample once per test; Headless and Widget give one Input to each host and
// return comparable Outcomes, and Run records Moments for the band test.
class ControlWidget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        sampleimages::SampleRequest request;
        request.name = L"ortho";
        request.width = 1200;
        request.height = 900;
        request.model = sampleimages::OrthoSetup{};
        sampleimages::SampleResult result;
        // The sample is written into the temporary folder, and its path is kept for every Load
        // call the test makes.
        ASSERT_TRUE(sampleimages::WriteSample(request, folder.Wide(""), result).IsSuccess());
        sample = result.imagePath;
    }

    // The control in the headless host, the bars as thick as Qt's.
    Outcome Headless(int tool, const Input& input) {
        // The scroll bar thickness comes from Qt's style so the headless client area shrinks by
        // the same amount as the widget's.
        headless::HostOptions options;
        options.width = Width;
        options.height = Height;
        options.settings.scrollBarThickness = QtBarThickness();
        headless::HeadlessHost host(options);
        test_support::ViewerControl viewer;
        test_support::RecordingSink sink;
        IConnectionPoint* point = nullptr;
        // The sink is advised before the window is created and the image loaded; the container is
        // released at once, while the point is kept for Unadvise at the end.
        auto* container = viewer.Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
        container->FindConnectionPoint(viewer.Control().GetEventIID(), &point);
        container->Release();
        DWORD cookie = 0;
        point->Advise(&sink, &cookie);
        // The child window is created with the control's own window class so it receives the
        // host's messages.
        HWND window = host.CreateChild(COleControl::WindowClassName(),
                                       static_cast<COleControl*>(&viewer.Control()));
        EXPECT_EQ(test_support::Call(viewer.Dispatch(), LoadId, {ScopedVariant::Text(sample)}),
                  S_OK);
        EXPECT_EQ(test_support::Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
        // Pumping delivers the messages caused by loading and choosing the tool, and clearing the
        // sink then drops their events, so only the input's events are compared, as Widget starts
        // recording at the same point.
        host.Pump();
        sink.events.clear();
        host.Advance(1000);
        input.headless(host);

        Outcome outcome;
        for (const test_support::ReceivedEvent& event : sink.events) {
            std::vector<std::string> arguments;
            for (const ScopedVariant& argument : event.arguments)
                arguments.push_back(viewer::VariantText(argument));
            outcome.events.push_back(LineOf(event.id, arguments));
            if (event.id == DistanceEvent)
                outcome.distances.push_back(arguments.at(0));
        }
        // The client rectangle gives the size of the snapshot region, so bars outside it are left
        // out of the image.
        RECT client{};
        GetClientRect(window, &client);
        outcome.client = ImageOf(host.Snapshot(), client.right, client.bottom);
        // Scroll positions are read from the window, and whether a bar shows is read from the
        // WS_HSCROLL and WS_VSCROLL style bits.
        outcome.scroll = POINT{GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT)};
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        outcome.bars[SB_HORZ] = (style & WS_HSCROLL) != 0;
        outcome.bars[SB_VERT] = (style & WS_VSCROLL) != 0;
        point->Unadvise(cookie);
        point->Release();
        // Any failure the headless host reported during the run fails the test, while the outcome
        // is still returned.
        EXPECT_TRUE(host.Failures().empty());
        return outcome;
    }

    // The control in the Qt widget, the same input given through Qt.
    Outcome Widget(int tool, const Input& input) {
        viewer::ControlConnection control;
        EXPECT_TRUE(control.Ready());
        Outcome outcome;
        // The handler ignores events until recording is set after Load, Put and Refresh, mirroring
        // the sink clear in Headless; it writes into outcome by reference, which outlives the
        // connection's use here.
        bool recording = false;
        control.SetEventHandler([&](const viewer::ControlEvent& event) {
            if (!recording)
                return;
            outcome.events.push_back(LineOf(event.id, event.arguments));
            if (event.id == DistanceEvent)
                outcome.distances.push_back(event.arguments.at(0));
        });
        viewer::ControlWidget widget(control);
        widget.resize(Width, Height);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // The widget's bars must be as thick as the style metric given to the headless host, or
        // the two client areas would differ in size.
        EXPECT_EQ(widget.BarThickness(), QtBarThickness());
        ScopedVariant result;
        EXPECT_EQ(control.Call(LoadId, {ScopedVariant::Text(sample)}, result), S_OK);
        EXPECT_EQ(control.Put(ToolId, ScopedVariant::I4(tool)), S_OK);
        widget.Refresh();
        QStringList failures;
        // Connected after setup, so only failures raised while the input is given are collected
        // and reported.
        QObject::connect(&widget, &viewer::ControlWidget::Failure,
                         [&](const QString& what) { failures << what; });
        recording = true;
        input.widget(widget);

        // The whole widget, bars included, is grabbed and its top-left corner is cropped to the
        // size of the client image.
        const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        outcome.client =
            shown.copy(0, 0, widget.ClientImage().width(), widget.ClientImage().height());
        EXPECT_EQ(outcome.client.size(), widget.ClientImage().size());
        // A missing bar counts as not shown and leaves its scroll coordinate at 0.
        for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            const QScrollBar* bar = BarOf(widget, orientation);
            const int index = orientation == Qt::Horizontal ? SB_HORZ : SB_VERT;
            outcome.bars[index] = bar != nullptr && bar->isVisible();
            // The bar shows the stand-in's position.
            if (bar != nullptr)
                (index == SB_HORZ ? outcome.scroll.x : outcome.scroll.y) = bar->value();
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
        return outcome;
    }

    // Events are compared line by line in order; the images are only compared once their sizes
    // match, because a size mismatch stops the comparison there.
    void ExpectSame(const Outcome& widget, const Outcome& headless) {
        EXPECT_EQ(widget.events, headless.events);
        EXPECT_EQ(widget.scroll.x, headless.scroll.x);
        EXPECT_EQ(widget.scroll.y, headless.scroll.y);
        EXPECT_EQ(widget.bars[SB_HORZ], headless.bars[SB_HORZ]);
        EXPECT_EQ(widget.bars[SB_VERT], headless.bars[SB_VERT]);
        ASSERT_EQ(widget.client.size(), headless.client.size());
        EXPECT_TRUE(widget.client == headless.client);
    }

    // What the viewer showed and the control's window held after a step, and where the bars
    // stood.
    struct Moment {
        // The widget's grab cropped to the control window's size, so it can be compared pixel for
        // pixel with window.
        QImage shown;
        // The pixels read straight from the control's window.
        QImage window;
        // The horizontal and vertical bar values.
        QPoint scroll;
    };

    // The control with the sample and the distance tool in the widget, given the steps; a
    // moment after each; the button is released at the end.
    std::vector<Moment> Run(const std::vector<std::function<void(viewer::ControlWidget&)>>& steps) {
        viewer::ControlConnection control;
        EXPECT_TRUE(control.Ready());
        viewer::ControlWidget widget(control);
        widget.resize(Width, Height);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ScopedVariant result;
        EXPECT_EQ(control.Call(LoadId, {ScopedVariant::Text(sample)}, result), S_OK);
        EXPECT_EQ(control.Put(ToolId, ScopedVariant::I4(DistanceTool)), S_OK);
        widget.Refresh();
        // The wheel goes to the focus window, before any press too.
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        widget.setFocus();
        std::vector<Moment> moments;
        for (const auto& step : steps) {
            step(widget);
            // Pending events are processed after each step so the control window and the widget
            // are repainted before they are read.
            QApplication::processEvents();
            platform::WindowPixels pixels;
            // Reading the control's own window lets each moment check that the viewer shows
            // exactly what that window holds.
            EXPECT_TRUE(platform::ReadWindowPixels(control.Window(), pixels));
            Moment moment;
            moment.window = ImageOf(pixels, pixels.width, pixels.height);
            moment.shown = widget.grab()
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32)
                               .copy(0, 0, pixels.width, pixels.height);
            // Both bars are read unchecked here; the 1200×900 sample in a 420×320 view gives the
            // widget both.
            moment.scroll = QPoint(BarOf(widget, Qt::Horizontal)->value(),
                                   BarOf(widget, Qt::Vertical)->value());
            moments.push_back(std::move(moment));
        }
        // Steps may leave the left button held, as the band test's drag step does, so it is
        // released only after every moment is taken.
        QTest::mouseRelease(&widget, Qt::LeftButton);
        return moments;
    }

    TempFolder folder;
    std::wstring sample;
};

TEST_F(ControlWidget, ADistanceDragMeasuresAndShowsWhatTheHeadlessHostDoes) {
    // Five points from (60, 70) to (300, 220) cross both axes, so the measured distance cannot
    // stay zero.
    const std::vector<POINT> points{{60, 70}, {120, 100}, {200, 150}, {260, 190}, {300, 220}};
    const Input drag{
        "drag",
        [&](headless::HeadlessHost& host) {
            host.MouseDown(points.front());
            for (std::size_t i = 1; i < points.size(); ++i)
                host.MouseMove(points[i]);
            host.MouseUp(points.back());
        },
        [&](viewer::ControlWidget& widget) { QtDrag(widget, points, Qt::NoModifier); }};
    const Outcome headless = Headless(DistanceTool, drag);
    const Outcome widget = Widget(DistanceTool, drag);

    // At least one reading is required, and the last must not be "0", so that the equality below
    // compares a real measurement.
    ASSERT_FALSE(headless.distances.empty());
    EXPECT_NE(headless.distances.back(), "0");
    EXPECT_EQ(widget.distances, headless.distances);
    // The image is larger than the window: both bars are shown, as Qt scroll bars.
    EXPECT_TRUE(headless.bars[SB_HORZ]);
    EXPECT_TRUE(headless.bars[SB_VERT]);
    ExpectSame(widget, headless);
}

// A double-click reaches the control as DOWN, UP, DBLCLK, UP, which the distance tool answers
// otherwise than two separate clicks.
TEST_F(ControlWidget, ADoubleClickArrivesAsInTheHeadlessHost) {
    // Both inputs click twice at the same point and differ only in the clock between the clicks:
    // 50 against 5000.
    const POINT point{200, 150};
    const Input doubleClick{
        "double-click",
        [&](headless::HeadlessHost& host) {
            host.Click(point);
            host.Advance(50);
            host.Click(point);
        },
        [&](viewer::ControlWidget& widget) { QtDoubleClick(widget, At(point)); }};
    const Input twoClicks{"two clicks",
                          [&](headless::HeadlessHost& host) {
                              host.Click(point);
                              host.Advance(5000);
                              host.Click(point);
                          },
                          nullptr};
    const Outcome headless = Headless(DistanceTool, doubleClick);
    const Outcome separate = Headless(DistanceTool, twoClicks);
    // Requiring the two headless sequences to differ shows that the 50 tick gap really made a
    // double-click, so the widget comparison tests that case.
    EXPECT_NE(headless.events, separate.events);
    ExpectSame(Widget(DistanceTool, doubleClick), headless);
}

// The scroll bars, the wheel, keys held down and a Shift drag: the same messages reach the
// control from Qt as from the headless host.
TEST_F(ControlWidget, BarsWheelKeysAndModifiersArriveAsInTheHeadlessHost) {
    // Three points for the Shift drag, all inside the 420×320 client area.
    const std::vector<POINT> drag{{80, 90}, {140, 120}, {220, 200}};
    const Input inputs[] = {
        {"page right on the bar",
         [](headless::HeadlessHost& host) { host.ScrollAction(SB_HORZ, SB_PAGERIGHT); },
         [](viewer::ControlWidget& widget) {
             // Qt's page step added on the horizontal bar is paired with SB_PAGERIGHT.
             BarOf(widget, Qt::Horizontal)->triggerAction(QAbstractSlider::SliderPageStepAdd);
         }},
        {"line down then bottom on the bar",
         [](headless::HeadlessHost& host) {
             host.ScrollAction(SB_VERT, SB_LINEDOWN);
             host.ScrollAction(SB_VERT, SB_BOTTOM);
         },
         [](viewer::ControlWidget& widget) {
             QScrollBar* bar = BarOf(widget, Qt::Vertical);
             bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             bar->triggerAction(QAbstractSlider::SliderToMaximum);
         }},
        {"thumb dragged",
         [](headless::HeadlessHost& host) {
             // The headless thumb drag through 100, 250 and 300 is matched by holding the Qt
             // slider down while setting the same three positions, then releasing it.
             host.DragThumb(SB_HORZ, {100, 250, 300});
         },
         [](viewer::ControlWidget& widget) {
             QScrollBar* bar = BarOf(widget, Qt::Horizontal);
             bar->setSliderDown(true);
             for (int position : {100, 250, 300})
                 bar->setSliderPosition(position);
             bar->setSliderDown(false);
         }},
        {"wheel down two notches",
         [](headless::HeadlessHost& host) {
             // The wheel goes to the focus window, so each host gives focus to the control before
             // the notches.
             SetFocus(host.Child());
             host.Wheel(-WHEEL_DELTA, {200, 150});
             host.Wheel(-WHEEL_DELTA, {200, 150});
         },
         [](viewer::ControlWidget& widget) {
             widget.setFocus();
             QtWheel(widget, QPoint(200, 150), -WHEEL_DELTA);
             QtWheel(widget, QPoint(200, 150), -WHEEL_DELTA);
         }},
        // The arrows and Page Down scroll as the bars' actions; the V key goes to the tool.
        {"keys held with auto-repeat",
         [](headless::HeadlessHost& host) {
             // A click at (10, 10) comes first in both hosts, and the widget then handles the
             // keys.
             host.Click({10, 10});
             // Four line-right actions match the press and three auto-repeats of the Right key
             // that QtKeyHeld sends.
             for (int press = 0; press < 4; ++press)
                 host.ScrollAction(SB_HORZ, SB_LINERIGHT);
             host.ScrollAction(SB_VERT, SB_PAGEDOWN);
             // Paired with one press and one auto-repeat of V in Qt, then the release.
             host.KeyDown('V', 2);
             host.KeyUp('V');
         },
         [](viewer::ControlWidget& widget) {
             QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
             QtKeyHeld(widget, Qt::Key_Right, 3);
             QTest::keyClick(&widget, Qt::Key_PageDown);
             QtKeyHeld(widget, Qt::Key_V, 1);
         }},
        {"shift drag",
         [&](headless::HeadlessHost& host) {
             host.MouseDown(drag.front(), MK_SHIFT);
             for (std::size_t i = 1; i < drag.size(); ++i)
                 host.MouseMove(drag[i], MK_SHIFT);
             host.MouseUp(drag.back(), MK_SHIFT);
         },
         [&](viewer::ControlWidget& widget) { QtDrag(widget, drag, Qt::ShiftModifier); }},
    };
    // A run with no input gives the baseline scroll position that each input is measured against.
    const Outcome still =
        Headless(DistanceTool, {"nothing", [](headless::HeadlessHost&) {}, nullptr});
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const Outcome headless = Headless(DistanceTool, input);
        // Each input does something.
        EXPECT_TRUE(!headless.events.empty() || headless.scroll.x != still.scroll.x ||
                    headless.scroll.y != still.scroll.y);
        ExpectSame(Widget(DistanceTool, input), headless);
    }
}

// Dragging a thumb in the person's window leaves the picture a fresh rendering gives: the
// copyright line once, where it belongs, at zoom 1 and 2.
TEST_F(ControlWidget, DraggingAThumbLeavesOneCopyrightLine) {
    // Dispatch ids, used only with Put and Call here.
    constexpr DISPID ZoomfactorId = 6;
    constexpr DISPID RedrawControlId = 59;
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        viewer::ControlConnection control;
        ASSERT_TRUE(control.Ready());
        viewer::ControlWidget widget(control);
        widget.resize(Width, Height);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ScopedVariant result;
        ASSERT_EQ(control.Call(LoadId, {ScopedVariant::Text(sample)}, result), S_OK);
        ASSERT_EQ(control.Put(ZoomfactorId, ScopedVariant::R8(zoom)), S_OK);
        widget.Refresh();
        QScrollBar* bar = BarOf(widget, Qt::Horizontal);
        ASSERT_NE(bar, nullptr);
        // The thumb is held while it moves through 40, 95 and 190, then released, as a person
        // drags it.
        bar->setSliderDown(true);
        for (int position : {40, 95, 190})
            bar->setSliderPosition(position);
        bar->setSliderDown(false);
        // A copy is taken because the image ClientImage returns is compared after the widget has
        // refreshed.
        const QImage dragged = widget.ClientImage().copy();
        // A redraw followed by Refresh gives a fresh rendering at the same scroll position; any
        // difference would mean the drag left extra drawing behind.
        ASSERT_EQ(control.Call(RedrawControlId, {}, result), S_OK);
        widget.Refresh();
        EXPECT_TRUE(dragged == widget.ClientImage());
    }
}

// A wheel notch, an arrow key or a resize while the distance tool's button is held: the viewer
// shows the control's window, which shows one band, moved with the picture, as a control shows
// it that took the same input first and was pressed where the first press then stands; the
// next move leaves one band from there, too.
TEST_F(ControlWidget, AScrollOrResizeDuringADistanceDragLeavesOneBand) {
    using Step = std::function<void(viewer::ControlWidget&)>;
    // The press point, where the button is held, and where the last move goes.
    const QPoint press(100, 100);
    const QPoint held(250, 180);
    const QPoint next(260, 200);
    const auto move = [](viewer::ControlWidget& widget, QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    // The step presses and moves through the midpoint, for example (175, 140) from (100, 100) to
    // (250, 180), without releasing, so the button stays down into the next step until Run
    // releases it.
    const auto drag = [&](QPoint from, QPoint to) -> Step {
        return [=](viewer::ControlWidget& widget) {
            QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
            move(widget, (from + to) / 2);
            move(widget, to);
        };
    };
    const Step moveOn = [&](viewer::ControlWidget& widget) { move(widget, next); };
    const struct {
        const char* name;
        Step input;
    } inputs[] = {
        {"wheel notch",
         [](viewer::ControlWidget& w) { QtWheel(w, QPoint(200, 150), -WHEEL_DELTA); }},
        {"arrow key", [](viewer::ControlWidget& w) { QTest::keyClick(&w, Qt::Key_Down); }},
        {"arrow key left", [](viewer::ControlWidget& w) { QTest::keyClick(&w, Qt::Key_Left); }},
        {"resize", [](viewer::ControlWidget& w) { w.resize(Width - 70, Height - 50); }},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        // Three moments: after the drag, after the input, after the next move.
        const std::vector<Moment> dragged = Run({drag(press, held), input.input, moveOn});
        // How far the input moved the bars; each input must move them, or the fresh run would be
        // the same run in another order.
        const QPoint scrolled = dragged[1].scroll - dragged[0].scroll;
        ASSERT_NE(scrolled, QPoint(0, 0));
        // The fresh run takes the input first, then presses where the first press now stands on
        // the picture: after a vertical scroll of 40, for example, it presses at (100, 60) and
        // holds at (250, 140).
        const std::vector<Moment> fresh =
            Run({input.input, drag(press - scrolled, held - scrolled), moveOn});
        // At every moment of both runs the viewer shows exactly the control window's pixels.
        for (std::size_t at = 0; at < dragged.size(); ++at) {
            SCOPED_TRACE(at);
            EXPECT_EQ(CountDiffering(dragged[at].shown, dragged[at].window), 0);
            EXPECT_EQ(CountDiffering(fresh[at].shown, fresh[at].window), 0);
        }
        // Moment 0 is skipped because there the fresh run has only taken the input; after the
        // input and after the next move both runs must agree.
        for (std::size_t at : {1, 2}) {
            SCOPED_TRACE(at);
            EXPECT_EQ(dragged[at].scroll, fresh[at].scroll);
            EXPECT_EQ(CountDiffering(dragged[at].window, fresh[at].window), 0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is chosen unless the environment already names one, and the
    // QApplication must exist before any widget is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
