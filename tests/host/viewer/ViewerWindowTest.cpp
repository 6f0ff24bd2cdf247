// The person's application around the control's window, under Qt's offscreen platform: each
// action is a dispatch call, every event reaches the event panel and the last-error text the
// status bar.
#include "host/viewer/ViewerWindow.h"
#include "host/viewer/EventPanel.h"
#include "host/viewer/HitPanel.h"
#include "tests/support/TempFolder.h"
#include "tools/samples/SampleImages.h"

#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr DISPID DisplayCompassId = 4;
constexpr DISPID ToolId = 5;

QAction* ActionNamed(QWidget& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text().remove('&') == text)
            return action;
    return nullptr;
}

class ViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        sampleimages::SampleRequest request;
        request.name = L"oblique";
        request.width = 800;
        request.height = 600;
        sampleimages::SampleResult result;
        ASSERT_TRUE(sampleimages::WriteSample(request, folder.Wide(""), result).IsSuccess());
        sample = QString::fromStdWString(result.imagePath);
        ASSERT_TRUE(control.Ready());
        window = std::make_unique<viewer::ViewerWindow>(control);
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QString Logged() const { return window->Events().toPlainText(); }
    QString Status() const { return window->Status().text(); }
    LONG Property(DISPID id) {
        ScopedVariant value;
        EXPECT_EQ(control.Get(id, value), S_OK);
        VariantChangeType(&value, &value, 0, VT_I4);
        return value.lVal;
    }

    TempFolder folder;
    QString sample;
    viewer::ControlConnection control;
    std::unique_ptr<viewer::ViewerWindow> window;
};

TEST_F(ViewerWindow, OpensAnImageAndLogsItsEvents) {
    ASSERT_TRUE(window->Open(sample));
    EXPECT_TRUE(Logged().contains("ImageLoaded 0"));
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    EXPECT_FALSE(window->View().ClientImage().isNull());
    EXPECT_TRUE(window->windowTitle().contains(sample));

    // A file that is not there: the control's last-error text is in the status bar.
    EXPECT_FALSE(window->Open(folder.Native("missing.kvq").c_str()));
    EXPECT_FALSE(Status().isEmpty());
}

TEST_F(ViewerWindow, TheToolBarSetsTheControlsProperties) {
    ASSERT_TRUE(window->Open(sample));
    ActionNamed(*window, "Distance")->trigger();
    EXPECT_EQ(Property(ToolId), 2);
    // The tool's cursor shows once the pointer moves over the view.
    QTest::mouseMove(&window->View(), QPoint(100, 100));
    EXPECT_EQ(window->View().cursor().shape(), Qt::CrossCursor);
    // Ctrl+4 chooses the area tool.
    QTest::keyClick(window.get(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(Property(ToolId), 4);
    ActionNamed(*window, "Pointer")->trigger();
    EXPECT_EQ(Property(ToolId), 0);
    QTest::mouseMove(&window->View(), QPoint(120, 100));
    EXPECT_EQ(window->View().cursor().shape(), Qt::ArrowCursor);

    ActionNamed(*window, "Compass")->trigger();
    EXPECT_EQ(Property(DisplayCompassId), 0);
    ActionNamed(*window, "Compass")->trigger();
    EXPECT_NE(Property(DisplayCompassId), 0);

    const int zooms = Logged().count("Zoom ");
    ActionNamed(*window, "Zoom in")->trigger();
    EXPECT_EQ(Logged().count("Zoom "), zooms + 1);

    // Nothing extracted yet.
    EXPECT_FALSE(ActionNamed(*window, "Save extraction...")->isEnabled());

    // The search tool (Ctrl+1) says what a click does.
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(Property(ToolId), 1);
    EXPECT_TRUE(Status().startsWith("Click a place")) << Status().toStdString();
}

// The search button makes one call and its failure says why; the navigation buttons wait for a
// search and say so.
TEST_F(ViewerWindow, SearchAndNavigationButtonsReportTheControlsAnswer) {
    ASSERT_TRUE(window->Open(sample));
    for (const QString& text : {QString("N"), QString("Next"), QString("Search at the point")}) {
        window->Status().Clear();
        QPushButton* button = nullptr;
        for (QPushButton* candidate : window->findChildren<QPushButton*>())
            if (candidate->text() == text)
                button = candidate;
        ASSERT_NE(button, nullptr) << text.toStdString();
        if (text.startsWith("Search")) {
            button->click();
            EXPECT_FALSE(Status().isEmpty()) << text.toStdString();
        } else {
            EXPECT_FALSE(button->isEnabled()) << text.toStdString();
            EXPECT_EQ(button->toolTip(), "Search first");
        }
    }
    EXPECT_EQ(window->Hits().RowCount(), 0);
}

} // namespace
