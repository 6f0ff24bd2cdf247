// The viewer as a person meets it, under Qt's offscreen platform: opening a second image over
// the first, failures that say why, navigation buttons enabled only where their call moves, the
// title, the hit table and the buttons following the image shown (also after a failed load),
// readable measurements and the reasons for none, the tools' hints, the search tool searching
// where it clicks, the keys that scroll and the event log that follows its newest line.
#include "host/viewer/InputMapping.h"
#include "host/viewer/Readout.h"
#include "tests/host/viewer/PersonViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using viewer::Tool;
using viewertest::ViewerAsAPersonUsesIt;

// The ortho path is taken first so the title can be checked against it; writing the same sample
// again gives the same path.
TEST_F(ViewerAsAPersonUsesIt, OpeningReplacesTheImageShownAndAFailureSaysWhy) {
    const QString ortho = Ortho();
    ASSERT_TRUE(window->Open(Oblique()));
    ASSERT_TRUE(window->Open(Ortho())) << Status().toStdString();
    // Each successful open logs its own load, so opening twice logs two.
    EXPECT_EQ(Logged().count("ImageLoaded 0"), 2);
    EXPECT_TRUE(window->windowTitle().startsWith(ortho)) << window->windowTitle().toStdString();
    // A successful open leaves the status line empty.
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();

    // The file's name and what the person can do about it first; then the control's text, each
    // of its lines apart, and the code beside it.
    QFile cut(Sample(L"cut", sampleimages::CameraSetup{}));
    // The camera sample is cut to half its length, giving a damaged file under a valid name.
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    // A text file and a real PNG are given the image extensions, so the control, not the name,
    // must refuse them.
    folder.WriteFile("notes.kvq", "Not an image, only a few words.\n");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.Native("picture.kvo")), "PNG"));
    const QString damaged = " could not be opened: not an image file of a supported kind, or "
                            "damaged | Unable to get ZKW Image | ";
    const struct {
        const char* file;
        QString lead;
    } cases[] = {
        {"cut.kvq", "cut.kvq" + damaged},
        {"notes.kvq", "notes.kvq" + damaged},
        {"picture.kvo", "picture.kvo" + damaged},
        {"missing.kvq", "missing.kvq could not be opened: there is no such file | Unable to get "
                        "ZKW Image | "},
    };
    // Each case opens the ortho first, so the failure must also clear the title that a shown image
    // had given.
    for (const auto& c : cases) {
        ASSERT_TRUE(window->Open(ortho));
        EXPECT_FALSE(window->Open(QString::fromStdString(folder.Native(c.file)))) << c.file;
        EXPECT_TRUE(Status().startsWith(c.lead)) << c.file << ": " << Status().toStdString();
        // The control's code stands in parentheses at the end, and the tooltip repeats the whole
        // line.
        EXPECT_TRUE(Status().endsWith("(0x80040205)")) << Status().toStdString();
        EXPECT_EQ(window->Status().toolTip(), Status()) << c.file;
        EXPECT_EQ(window->windowTitle(), "Aerial viewer") << c.file;
    }
}

// OutcomeText joins the control's lines with " | " and drops trailing line ends; without text it
// uses the reason, or without a reason a known code's text; the code is appended unless the status
// is a success. For example "Unable to get ZKW Image\nCannot open a.kvq\r\n" with 0x80040205 gives
// "Unable to get ZKW Image | Cannot open a.kvq (0x80040205)".
TEST(ViewerStatusTexts, AnOutcomeKeepsTheLinesApartAndTheCodeBeside) {
    const struct {
        const char* name;
        QString lastError;
        HRESULT status;
        QString reason;
        QString expected;
    } cases[] = {
        {"success", "", S_OK, "", ""},
        {"lines", "Unable to get ZKW Image\nCannot open a.kvq\r\n", HRESULT(0x80040205), "",
         "Unable to get ZKW Image | Cannot open a.kvq (0x80040205)"},
        {"no text, a reason", "", E_FAIL, "Search first", "Search first (0x80004005)"},
        {"no text, a known code", "", HRESULT(0x80040202), "",
         "An image is loaded already (0x80040202)"},
        {"text of a success", "Unknown image data type encountered.", S_OK, "",
         "Unknown image data type encountered."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewer::OutcomeText(c.lastError, c.status, c.reason), c.expected) << c.name;
}

TEST_F(ViewerAsAPersonUsesIt, NavigationWaitsForASearchAndTheTitleFollowsTheImageShown) {
    ASSERT_TRUE(window->Open(Oblique()));
    // Before any search all seven buttons are disabled and give the same reason as their tooltip.
    for (const char* text : {"N", "E", "S", "W", "O", "Previous", "Next"}) {
        QPushButton* button = Button(text);
        ASSERT_NE(button, nullptr) << text;
        EXPECT_FALSE(button->isEnabled()) << text;
        EXPECT_EQ(button->toolTip(), "Search first") << text;
    }

    SearchAt(ListWarehouse());
    // Five hits: the four sides and the ortho of the listed place.
    ASSERT_EQ(window->Hits().RowCount(), 5) << Status().toStdString();
    for (const char* text : {"N", "E", "S", "W", "O", "Previous", "Next"})
        EXPECT_TRUE(Button(text)->isEnabled()) << text;
    const QString searched = window->windowTitle();
    EXPECT_TRUE(searched.startsWith("place-")) << searched.toStdString();

    // Each side loads its image: the title and the marked row name it.
    for (const char* side : {"E", "O", "W"}) {
        Button(side)->click();
        QTest::qWait(0);
        const QString expected = QString("place-%1").arg(side);
        EXPECT_TRUE(window->windowTitle().startsWith(expected))
            << side << ": " << window->windowTitle().toStdString();
        const QList<QTableWidgetItem*> marked = HitTable()->selectedItems();
        ASSERT_FALSE(marked.isEmpty()) << side;
        EXPECT_TRUE(marked.front()->text().startsWith(expected)) << side;
    }
    // No other image seen from the same side: the reason, not a bare code.
    window->Hits().findChild<QCheckBox*>()->setChecked(true);
    Button("Next")->click();
    EXPECT_TRUE(Status().startsWith("No other image seen from this side"))
        << Status().toStdString();
}

// Each button of the hit panel is enabled only where its call loads an image: where a disabled
// button's call is made all the same, the control fails or stays on the image shown.
TEST_F(ViewerAsAPersonUsesIt, NavigationButtonsAreEnabledOnlyWhereTheirCallMoves) {
    ASSERT_TRUE(window->Open(Oblique()));
    SearchAt(ListWarehouse());
    ASSERT_EQ(window->Hits().RowCount(), 5);
    EXPECT_EQ(Button("O")->toolTip(), "Shows the best ortho image of the hit list");
    QCheckBox* wrap = window->Hits().findChild<QCheckBox*>();
    ASSERT_NE(wrap, nullptr);
    int moved = 0, refused = 0;
    for (const char* side : {"N", "E", "S", "W", "O"}) {
        for (const bool next : {true, false}) {
            for (const bool wrapAround : {false, true}) {
                Click(side);
                wrap->setChecked(wrapAround);
                const QString shown = MarkedHit();
                ASSERT_TRUE(shown.startsWith(QString("place-%1").arg(side))) << side;
                QPushButton* step = Button(next ? "Next" : "Previous");
                const std::string what = std::string(side) + (next ? " next" : " previous") +
                                         (wrapAround ? " wrapping" : "");
                // A new ImageLoaded line in the log is what counts as the call having moved.
                const int loads = Logged().count("ImageLoaded");
                // An enabled button either loads or, when the control finds nothing, must say so
                // in the status and disable itself with that reason.
                if (step->isEnabled()) {
                    step->click();
                    QTest::qWait(0);
                    if (Logged().count("ImageLoaded") > loads) {
                        ++moved;
                        EXPECT_NE(MarkedHit(), shown) << what;
                        continue;
                    }
                    // The control found no other image of the side: the button says so now.
                    ++refused;
                    EXPECT_TRUE(Status().startsWith("No other image seen")) << what;
                    EXPECT_FALSE(step->isEnabled()) << what;
                    EXPECT_EQ(step->toolTip(), "No other image seen from this side in the hit list")
                        << what;
                    continue;
                }
                // A disabled button's call must still succeed and load nothing, proving the button
                // was right to be disabled.
                ScopedVariant result;
                EXPECT_EQ(control.Call(next ? viewer::member::NavigateViewNext
                                            : viewer::member::NavigateViewPrev,
                                       {ScopedVariant::Bool(wrapAround)}, result),
                          S_OK);
                EXPECT_EQ(Logged().count("ImageLoaded"), loads)
                    << what << " is disabled (" << step->toolTip().toStdString()
                    << ") but its call loads an image";
            }
        }
    }
    // Both outcomes must occur at least once, or one branch would go untested.
    EXPECT_GT(moved, 0);
    EXPECT_GT(refused, 0);

    // At the end of the list without wrapping around the control stays where it is.
    const QString last = HitTable()->item(HitTable()->rowCount() - 1, 0)->text();
    Click(last.mid(QString("place-").size(), 1));
    wrap->setChecked(false);
    EXPECT_FALSE(Button("Next")->isEnabled());
    EXPECT_TRUE(Button("Next")->toolTip().startsWith("The image shown is the last hit"));
}

// After an image fails to load no row is marked and Previous and Next say so; the sides still
// load their images from the hit list.
TEST_F(ViewerAsAPersonUsesIt, AfterAFailedLoadTheMarkAndTheButtonsFollowTheControl) {
    ASSERT_TRUE(window->Open(Oblique()));
    SearchAt(ListWarehouse());
    ASSERT_FALSE(MarkedHit().isEmpty());
    // After a failure no row is marked, the title is the plain one, Previous and Next are disabled
    // with "No image is shown", and the five side buttons stay enabled.
    const auto expectNothingShown = [&](const char* after) {
        EXPECT_EQ(MarkedHit(), "") << after;
        EXPECT_EQ(window->windowTitle(), "Aerial viewer") << after;
        for (const char* step : {"Previous", "Next"}) {
            EXPECT_FALSE(Button(step)->isEnabled()) << after << ": " << step;
            EXPECT_EQ(Button(step)->toolTip(), "No image is shown") << after << ": " << step;
        }
        for (const char* side : {"N", "E", "S", "W", "O"})
            EXPECT_TRUE(Button(side)->isEnabled()) << after << ": " << side;
    };

    folder.WriteFile("notes.kvq", "Not an image.\n");
    EXPECT_FALSE(window->Open(QString::fromStdString(folder.Native("notes.kvq"))));
    expectNothingShown("a failed open");
    Click("N");
    EXPECT_TRUE(MarkedHit().startsWith("place-N")) << MarkedHit().toStdString();
    EXPECT_TRUE(window->windowTitle().startsWith("place-N"));

    // The image of a side is gone from the warehouse: the control unloads, then fails to load.
    for (const QString& file :
         QDir(QString::fromStdString(folder.Native(""))).entryList({"place-E*"}))
        ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.Native(file.toStdString()))));
    Click("E");
    expectNothingShown("a side whose image is gone");
}

// The events panel keeps its newest line in sight after the window is resized, unless the person
// scrolled it up.
TEST_F(ViewerAsAPersonUsesIt, TheEventsPanelFollowsTheNewestEventThroughResizes) {
    ASSERT_TRUE(window->Open(Ortho()));
    viewer::EventPanel& events = window->Events();
    // Two hundred lines overflow the panel so that it has a scroll bar.
    for (int line = 0; line < 200; ++line)
        events.Append(QString("Line %1").arg(line));
    QScrollBar* bar = events.verticalScrollBar();
    // The newest line is in sight when its cursor rectangle lies fully inside the viewport.
    const auto newestInSight = [&] {
        const QRect place = events.cursorRect(QTextCursor(events.document()->lastBlock()));
        return place.top() >= 0 && place.bottom() <= events.viewport()->height();
    };
    QAction* zoomIn = nullptr;
    for (QToolBar* toolBar : window->findChildren<QToolBar*>())
        for (QAction* action : toolBar->actions())
            if (action->text() == "Zoom in")
                zoomIn = action;
    ASSERT_NE(zoomIn, nullptr);
    // Each size is followed by a zoom, which appends a ViewUpdated line that must be the newest
    // and in sight.
    for (const QSize size : {QSize(900, 560), QSize(1100, 760), QSize(760, 900)}) {
        window->resize(size);
        QTest::qWait(0);
        zoomIn->trigger();
        QTest::qWait(0);
        EXPECT_TRUE(events.document()->lastBlock().text().startsWith("ViewUpdated"));
        EXPECT_EQ(bar->value(), bar->maximum()) << size.width() << "x" << size.height();
        EXPECT_TRUE(newestInSight()) << size.width() << "x" << size.height();
    }

    // Scrolled up, the panel stays where the person left it.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    window->resize(viewer::ViewerWindow::DefaultSize());
    QTest::qWait(0);
    zoomIn->trigger();
    QTest::qWait(0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(newestInSight());
}

TEST_F(ViewerAsAPersonUsesIt, TheHitTableShowsEveryColumnAtTheDefaultSize) {
    ASSERT_TRUE(window->Open(Oblique()));
    SearchAt(ListWarehouse());
    QTableWidget* table = HitTable();
    ASSERT_GT(table->rowCount(), 0);
    EXPECT_FALSE(table->wordWrap());
    // Each column must end inside the viewport, and each cell's text must be strictly narrower
    // than its column.
    const int visible = table->viewport()->width();
    for (int column = 0; column < table->columnCount(); ++column) {
        EXPECT_LE(table->columnViewportPosition(column) + table->columnWidth(column), visible)
            << "column " << column;
        // Every cell's text fits its column: no key is cut or wrapped.
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_LT(table->fontMetrics().horizontalAdvance(table->item(row, column)->text()),
                      table->columnWidth(column))
                << "column " << column << " row " << row;
    }
}

TEST_F(ViewerAsAPersonUsesIt, TheSearchToolSearchesWhereItClicksWhenAWarehouseIsListed) {
    ASSERT_TRUE(window->Open(Oblique()));
    // Without a warehouse the search tool's hint asks for one, and a click searches nothing.
    ToolAction(Tool::Search)->trigger();
    EXPECT_TRUE(Status().contains("add a warehouse")) << Status().toStdString();
    const QPoint centre = window->View().rect().center();
    QTest::mouseClick(&window->View(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(0);
    EXPECT_EQ(window->Hits().RowCount(), 0);
    EXPECT_FALSE(Logged().contains("ImagesAvailable"));

    ListWarehouse();
    ToolAction(Tool::Search)->trigger();
    // The hint with true as its second argument, after a warehouse has been listed.
    EXPECT_EQ(Status(), viewer::ToolHint(Tool::Search, true));
    // The oblique sample shows the place of the warehouse near its centre.
    QTest::mouseClick(&window->View(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(0);
    EXPECT_TRUE(Logged().contains("ImagesAvailable"));
    EXPECT_GT(window->Hits().RowCount(), 0) << Status().toStdString();
}

TEST_F(ViewerAsAPersonUsesIt, ChoosingAToolSaysItsGesture) {
    ASSERT_TRUE(window->Open(Oblique()));
    const std::map<Tool, QString> said = {
        {Tool::Area, "drag, hold Shift to add corners"},
        {Tool::Height, "drag from the foot to the top; hold Ctrl for a face"},
        {Tool::Distance, "Drag to measure"},
        {Tool::Navigate, "Page Up/Down"},
    };
    std::set<QString> hints;
    // Every tool value from 0 below ToolCount has an action whose hint shows; the set's size
    // proves that no two hints are the same.
    for (int value = 0; value < viewer::ToolCount; ++value) {
        const auto tool = static_cast<Tool>(value);
        QAction* action = ToolAction(tool);
        ASSERT_NE(action, nullptr) << value;
        action->trigger();
        EXPECT_EQ(Status(), viewer::ToolHint(tool, false)) << value;
        hints.insert(Status());
        if (said.count(tool) != 0) {
            EXPECT_TRUE(Status().contains(said.at(tool))) << Status().toStdString();
        }
    }
    EXPECT_EQ(hints.size(), std::size_t(viewer::ToolCount));
}

TEST_F(ViewerAsAPersonUsesIt, ADistanceDragLeavesItsReadoutInTheStatusBar) {
    ASSERT_TRUE(window->Open(Ortho()));
    ToolAction(Tool::Distance)->trigger();
    QWidget& view = window->View();
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The fourth move reaches (260, 220), where the button is released.
    for (int step = 1; step <= 4; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(100 + 40 * step, 100 + 30 * step),
                         view.mapToGlobal(QPointF(100 + 40 * step, 100 + 30 * step)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(260, 220));
    // Two decimals, thousands separated by commas, and a leading digit other than zero, so a zero
    // distance fails.
    EXPECT_TRUE(
        QRegularExpression("^Distance [1-9][0-9,]*\\.[0-9]{2} m$").match(Status()).hasMatch())
        << Status().toStdString();
}

// The height tool measures on oblique images only and the elevation tool where the image has
// elevation data: where they give no figure the status bar says why, and where they do it reads
// the figure.
TEST_F(ViewerAsAPersonUsesIt, AToolWithoutAFigureSaysWhy) {
    sampleimages::OrthoSetup flat;
    sampleimages::SampleRequest request;
    request.name = L"sloped";
    request.width = 1200;
    request.height = 900;
    request.model = flat;
    // Elevation of 250 at the origin rising 0.1 eastward, so the elevation tool has data on this
    // sample only.
    request.elevation = sampleimages::ElevationSetup{};
    request.elevation->atOrigin = 250.0;
    request.elevation->slopeEast = 0.1;
    sampleimages::SampleResult sloped;
    ASSERT_TRUE(sampleimages::WriteSample(request, folder.Wide(""), sloped).IsSuccess());

    const struct {
        const char* name;
        QString image;
        Tool tool;
        QString expected; // a pattern
    } cases[] = {
        {"height on an ortho", Ortho(), Tool::Height, "^Heights need an oblique image$"},
        {"height on an oblique", Oblique(), Tool::Height, "^Height [0-9,]+\\.[0-9] m$"},
        {"elevation without data", Ortho(), Tool::Elevation, "^This image has no elevation data$"},
        {"elevation without data, oblique", Oblique(), Tool::Elevation,
         "^This image has no elevation data$"},
        {"elevation with data", QString::fromStdWString(sloped.imagePath), Tool::Elevation,
         "^Elevation [0-9,]+\\.[0-9] m$"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window->Open(c.image)) << c.name;
        ToolAction(c.tool)->trigger();
        // The same upward drag for each case, so the figure or the reason comes only from the
        // image and the tool.
        Drag(QPoint(200, 300), QPoint(220, 180));
        EXPECT_TRUE(QRegularExpression(c.expected).match(Status()).hasMatch())
            << c.name << ": " << Status().toStdString();
    }
}

TEST(ViewerReadout, EachMeasurementReadsWithItsUnit) {
    std::set<int> down;
    // The callback reads the down set, so each case decides which keys count as held when the
    // event arrives.
    viewer::Readout readout([&](int key) { return down.count(key) != 0; });
    const struct {
        const char* event;
        std::set<int> keys;
        bool pressed; // a new gesture starts before the event
        QString expected;
    } cases[] = {
        {"Distance 59.3149", {}, true, "Distance 59.31 m"},
        {"WalkingMan 1234.567", {}, true, "Walked 1,234.57 m"},
        {"Area 41.2", {}, true, "Length 41.20 m (hold Shift to add corners)"},
        {"Area 5292.04", {VK_SHIFT}, false, "Area 5,292.0 m2"},
        {"Area 5400", {}, false, "Area 5,400.0 m2"}, // the gesture added a corner already
        {"Bearing 90", {}, true, "Bearing 90.0 deg"},
        {"Bearing 35.25", {VK_CONTROL}, false, "Angle 35.3 deg"},
        {"Height 20.08", {}, true, "Height 20.1 m"},
        {"Height 160.4", {VK_CONTROL}, false, "Face 160.4 m2"},
        {"Elevation 250", {}, true, "Elevation 250.0 m"},
        {"Elevation 3.24", {VK_CONTROL}, false, "Rise 3.2 m"},
        {"Zoom 2", {}, true, ""},
    };
    for (const auto& c : cases) {
        // Pressed starts a new gesture; an Area event without Shift reads as a length only at a
        // gesture's start, as "Area 5400" shows once a corner was added.
        if (c.pressed)
            readout.Pressed();
        down = c.keys;
        // The event text splits into a name and one argument, for example "Distance 59.3149" reads
        // as "Distance 59.31 m".
        const QStringList words = QString(c.event).split(' ');
        viewer::ControlEvent event;
        event.name = words[0].toStdString();
        event.arguments = {words[1].toStdString()};
        EXPECT_EQ(readout.Of(event), c.expected) << c.event;
    }
}

TEST(ViewerKeys, ArrowsPagesHomeAndEndScrollUnlessTheToolUsesThem) {
    using Action = QAbstractSlider::SliderAction;
    const struct {
        Qt::Key key;
        Qt::Orientation bar;
        Action action;
    } keys[] = {
        {Qt::Key_Up, Qt::Vertical, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Down, Qt::Vertical, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_Left, Qt::Horizontal, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Right, Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_PageUp, Qt::Vertical, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, Qt::Vertical, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, Qt::Vertical, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, Qt::Vertical, QAbstractSlider::SliderToMaximum},
    };
    // Each of the eight keys maps to the bar and action listed; with the navigate tool only the
    // four arrows still scroll.
    for (const auto& k : keys) {
        const auto scroll = viewer::ScrollOfKey(k.key, Tool::Distance);
        ASSERT_TRUE(scroll.has_value()) << k.key;
        EXPECT_EQ(scroll->bar, k.bar) << k.key;
        EXPECT_EQ(scroll->action, k.action) << k.key;
        // The navigate tool steps along its walk with the page keys, Home and End.
        const bool arrow = k.action == QAbstractSlider::SliderSingleStepSub ||
                           k.action == QAbstractSlider::SliderSingleStepAdd;
        EXPECT_EQ(viewer::ScrollOfKey(k.key, Tool::Navigate).has_value(), arrow) << k.key;
    }
    // The keys the measuring tools use go to the control.
    for (Qt::Key key : {Qt::Key_V, Qt::Key_C, Qt::Key_P, Qt::Key_Insert, Qt::Key_Plus})
        EXPECT_FALSE(viewer::ScrollOfKey(key, Tool::Distance).has_value()) << key;
}

TEST_F(ViewerAsAPersonUsesIt, KeysScrollTheViewAsTheBarsDo) {
    ASSERT_TRUE(window->Open(Ortho()));
    QScrollBar* vertical = nullptr;
    for (QScrollBar* bar : window->View().findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical)
            vertical = bar;
    ASSERT_NE(vertical, nullptr);
    ASSERT_TRUE(vertical->isVisible());
    QWidget& view = window->View();
    const int centred = vertical->value();
    // End and Home reach the bar's ends, and Down, then PageDown, each move further down.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(vertical->value(), 0);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GT(vertical->value(), 0);
    const int down = vertical->value();
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_GT(vertical->value(), down);
    EXPECT_NE(centred, -1);

    // With the navigate tool the page keys are its own.
    ToolAction(Tool::Navigate)->trigger();
    const int before = vertical->value();
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(vertical->value(), before);
}

TEST(ViewerFileDialogs, OfferTheImagesTheControlOpensAndAllFiles) {
    const QStringList filters = viewer::ImageFileFilter().split(";;");
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters.back(), "All files (*)");
    // The text after the first '(' with its last character chopped gives the patterns, for example
    // "Images (*.a *.b)" gives "*.a" and "*.b"; QDir::match ignores case, so "C.KVQ" matches.
    const QStringList patterns =
        filters.front().section('(', 1).chopped(1).split(' ', Qt::SkipEmptyParts);
    for (const char* file : {"a.kvq", "b.kvo", "C.KVQ"})
        EXPECT_TRUE(QDir::match(patterns, file)) << file;
    for (const char* file : {"a.jpg", "index.idx"})
        EXPECT_FALSE(QDir::match(patterns, file)) << file;
    EXPECT_TRUE(viewer::ExtractionFileFilter().contains("*.jpg"));
    EXPECT_TRUE(viewer::ExtractionFileFilter().endsWith("All files (*)"));
}

} // namespace
