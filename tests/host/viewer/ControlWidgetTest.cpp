// The person's window over the window stand-in, under Qt's offscreen platform: the same input
// given to the Qt widget and to the headless host makes the same events and the same picture.
#include "host/viewer/ControlWidget.h"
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

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DISPID ToolId = 5;
constexpr DISPID LoadId = 8;
constexpr DISPID DistanceEvent = 2;
constexpr int DistanceTool = 2;
constexpr int Width = 420;
constexpr int Height = 320;

// A person's gesture in window points.
struct Gesture {
    std::vector<POINT> drag;  // press at the first, moves, release at the last
    bool doubleClick = false; // a double-click at the first point instead
    bool slowClicks = false;  // two clicks there, too far apart in time for a double-click
};

// What a host showed and heard.
struct Outcome {
    std::vector<std::string> distances;
    QImage client;
    bool horizontalBar = false;
    bool verticalBar = false;
};

QImage ImageOf(const platform::WindowPixels& pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels.pixels[std::size_t(y) * pixels.width + x] | 0xFF000000u);
    return image;
}

int QtBarThickness() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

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
        ASSERT_TRUE(sampleimages::WriteSample(request, folder.Wide(""), result).IsSuccess());
        sample = result.imagePath;
    }

    // The control in the headless host, the bars as thick as Qt's.
    Outcome Headless(int tool, const Gesture& gesture) {
        headless::HostOptions options;
        options.width = Width;
        options.height = Height;
        options.settings.scrollBarThickness = QtBarThickness();
        headless::HeadlessHost host(options);
        test_support::ViewerControl viewer;
        test_support::RecordingSink sink;
        IConnectionPoint* point = nullptr;
        auto* container = viewer.Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
        container->FindConnectionPoint(viewer.Control().GetEventIID(), &point);
        container->Release();
        DWORD cookie = 0;
        point->Advise(&sink, &cookie);
        HWND window = host.CreateChild(COleControl::WindowClassName(),
                                       static_cast<COleControl*>(&viewer.Control()));
        EXPECT_EQ(test_support::Call(viewer.Dispatch(), LoadId, {ScopedVariant::Text(sample)}),
                  S_OK);
        EXPECT_EQ(test_support::Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
        host.Pump();
        host.Advance(1000);
        if (gesture.doubleClick || gesture.slowClicks) {
            host.Click(gesture.drag.front());
            host.Advance(gesture.slowClicks ? 5000 : 50);
            host.Click(gesture.drag.front());
        } else {
            host.MouseDown(gesture.drag.front());
            for (std::size_t i = 1; i < gesture.drag.size(); ++i)
                host.MouseMove(gesture.drag[i]);
            host.MouseUp(gesture.drag.back());
        }
        Outcome outcome;
        for (const test_support::ReceivedEvent& event : sink.events) {
            if (event.id == DistanceEvent)
                outcome.distances.push_back(viewer::VariantText(event.arguments[0]));
        }
        RECT client{};
        GetClientRect(window, &client);
        outcome.client = ImageOf(host.Snapshot(), client.right, client.bottom);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        outcome.horizontalBar = (style & WS_HSCROLL) != 0;
        outcome.verticalBar = (style & WS_VSCROLL) != 0;
        point->Unadvise(cookie);
        point->Release();
        EXPECT_TRUE(host.Failures().empty());
        return outcome;
    }

    // The control in the Qt widget, the same gesture given with Qt Test.
    Outcome Widget(int tool, const Gesture& gesture) {
        viewer::ControlConnection control;
        EXPECT_TRUE(control.Ready());
        Outcome outcome;
        control.SetEventHandler([&](const viewer::ControlEvent& event) {
            if (event.id == DistanceEvent)
                outcome.distances.push_back(event.arguments.at(0));
        });
        viewer::ControlWidget widget(control);
        widget.resize(Width, Height);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_EQ(widget.BarThickness(), QtBarThickness());
        ScopedVariant result;
        EXPECT_EQ(control.Call(LoadId, {ScopedVariant::Text(sample)}, result), S_OK);
        EXPECT_EQ(control.Put(ToolId, ScopedVariant::I4(tool)), S_OK);
        widget.Refresh();
        QStringList failures;
        QObject::connect(&widget, &viewer::ControlWidget::Failure,
                         [&](const QString& what) { failures << what; });

        const auto at = [](POINT p) { return QPoint(p.x, p.y); };
        if (gesture.doubleClick) {
            // As Qt delivers a person's double-click.
            const QPoint point = at(gesture.drag.front());
            QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, point);
        } else {
            QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, at(gesture.drag.front()));
            for (std::size_t i = 1; i < gesture.drag.size(); ++i)
                QTest::mouseMove(&widget, at(gesture.drag[i]));
            QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, at(gesture.drag.back()));
        }
        const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        outcome.client =
            shown.copy(0, 0, widget.ClientImage().width(), widget.ClientImage().height());
        EXPECT_EQ(outcome.client.size(), widget.ClientImage().size());
        const auto bars = widget.findChildren<QScrollBar*>();
        for (QScrollBar* bar : bars) {
            if (!bar->isVisible())
                continue;
            (bar->orientation() == Qt::Horizontal ? outcome.horizontalBar : outcome.verticalBar) =
                true;
        }
        EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
        return outcome;
    }

    TempFolder folder;
    std::wstring sample;
};

TEST_F(ControlWidget, ADistanceDragMeasuresAndShowsWhatTheHeadlessHostDoes) {
    const Gesture drag{{{60, 70}, {120, 100}, {200, 150}, {260, 190}, {300, 220}}};
    const Outcome headless = Headless(DistanceTool, drag);
    const Outcome widget = Widget(DistanceTool, drag);

    ASSERT_FALSE(headless.distances.empty());
    EXPECT_NE(headless.distances.back(), "0");
    EXPECT_EQ(widget.distances, headless.distances);
    // The image is larger than the window: both bars are shown, as Qt scroll bars.
    EXPECT_TRUE(headless.horizontalBar);
    EXPECT_TRUE(headless.verticalBar);
    EXPECT_EQ(widget.horizontalBar, headless.horizontalBar);
    EXPECT_EQ(widget.verticalBar, headless.verticalBar);
    ASSERT_EQ(widget.client.size(), headless.client.size());
    EXPECT_TRUE(widget.client == headless.client);
}

// A double-click reaches the control as DOWN, UP, DBLCLK, UP, which the distance tool answers
// otherwise than two separate clicks.
TEST_F(ControlWidget, ADoubleClickArrivesAsInTheHeadlessHost) {
    const Gesture doubleClick{{{200, 150}}, true};
    const Gesture twoClicks{{{200, 150}}, false, true};
    const Outcome headless = Headless(DistanceTool, doubleClick);
    const Outcome separate = Headless(DistanceTool, twoClicks);
    const Outcome widget = Widget(DistanceTool, doubleClick);
    EXPECT_NE(headless.distances, separate.distances);
    EXPECT_EQ(widget.distances, headless.distances);
    ASSERT_EQ(widget.client.size(), headless.client.size());
    EXPECT_TRUE(widget.client == headless.client);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
