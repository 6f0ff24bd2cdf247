// What the viewer keeps while a person works: the last measurement and the tool's hint stay in
// the status bar through tool tips, menus and calls that succeed; the hit table reads
// percentages and keeps the image shown in sight; a narrow window gives the picture the room
// first; a saved extraction names the image it was cut from.
#include "host/viewer/DispatchIds.h"
#include "tests/host/viewer/PersonViewer.h"

#include <QDockWidget>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

using viewer::Tool;
using viewertest::ViewerAsAPersonUsesIt;

class ViewerKeepsItsWord : public ViewerAsAPersonUsesIt {
protected:
    QAction* ActionNamed(const QString& text) {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text().remove('&') == text)
                return action;
        return nullptr;
    }

    // The pointer enters a tool bar button and leaves it again, as Qt tells the button.
    void HoverToolButton(Tool tool) {
        QToolButton* button = nullptr;
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (QWidget* widget = bar->widgetForAction(ToolAction(tool)))
                button = qobject_cast<QToolButton*>(widget);
        ASSERT_NE(button, nullptr);
        const QPointF inside = button->rect().center();
        QEnterEvent enter(inside, inside, button->mapToGlobal(inside));
        QApplication::sendEvent(button, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }

    // The File menu opens, the pointer runs over each of its entries, and it closes.
    void BrowseFileMenu() {
        QMenu* file = window->menuBar()->actions().front()->menu();
        ASSERT_NE(file, nullptr);
        file->popup(window->mapToGlobal(QPoint(10, 10)));
        QTest::qWait(0);
        for (QAction* action : file->actions())
            if (!action->isSeparator())
                file->setActiveAction(action);
        file->close();
        QTest::qWait(0);
    }

    // A warehouse of two places 60 m apart: the four sides and the ortho of the first, the four
    // sides of the second. Answers the first place (radians, x longitude); the scene tells
    // others.
    Location ListWarehouseOfTwoPlaces() {
        auto images = samplewarehouse::DirectionSet(L"place-a-", {5.0, 5.0}, 480, 360, true);
        for (auto& image : samplewarehouse::DirectionSet(L"place-b-", {65.0, 5.0}, 480, 360, false))
            images.push_back(image);
        samplewarehouse::WrittenWarehouse written;
        EXPECT_TRUE(samplewarehouse::WriteWarehouse(folder.Wide(""), L"two.idx", images, written));
        window->Search().AddWarehouse(QString::fromStdWString(written.indexPath));
        scene = written.images.front().scene;
        return scene->ToGround({5.0, 5.0});
    }

    // The crosshair of each hit as the control answers it, in the order of the list.
    std::vector<std::pair<double, double>> CrosshairsOfHits() {
        std::vector<std::pair<double, double>> crosshairs;
        for (DISPID id = viewer::member::GetFirstIMageData;;
             id = viewer::member::GetNextIMageData) {
            BSTR texts[6] = {};
            double x = 0, y = 0, score = 0;
            std::vector<ScopedVariant> arguments;
            for (int i = 0; i < 5; ++i)
                arguments.push_back(ScopedVariant::Ref(VT_BSTR, &texts[i]));
            arguments.push_back(ScopedVariant::Ref(VT_R8, &x));
            arguments.push_back(ScopedVariant::Ref(VT_R8, &y));
            arguments.push_back(ScopedVariant::Ref(VT_BSTR, &texts[5]));
            arguments.push_back(ScopedVariant::Ref(VT_R8, &score));
            ScopedVariant result;
            const HRESULT status = control.Call(id, std::move(arguments), result);
            for (BSTR text : texts)
                SysFreeString(text);
            if (status != S_OK || result.vt != VT_I4 || result.lVal != 0)
                return crosshairs;
            crosshairs.emplace_back(x, y);
        }
    }

    // Whether the marked row of the hit table shows whole in its viewport.
    bool MarkedRowInSight() {
        QTableWidget* table = HitTable();
        const QList<QTableWidgetItem*> marked = table->selectedItems();
        if (marked.isEmpty())
            return false;
        return table->viewport()->rect().contains(table->visualItemRect(marked.front()));
    }

    std::shared_ptr<sampleimages::GroundScene> scene;
};

// A measurement, then the person hovers a tool, browses the menu and uses the view's buttons:
// the measurement is still there. So is the hint of a tool chosen after it.
TEST_F(ViewerKeepsItsWord, TheLastMeasurementAndTheHintStayThroughToolTipsMenusAndSuccesses) {
    ASSERT_TRUE(window->Open(Ortho()));
    ToolAction(Tool::Distance)->trigger();
    Drag(QPoint(100, 100), QPoint(260, 220));
    const QString measured = Status();
    ASSERT_TRUE(measured.startsWith("Distance ")) << measured.toStdString();

    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"hovering a tool button", [&] { HoverToolButton(Tool::Area); }},
        {"browsing the File menu", [&] { BrowseFileMenu(); }},
        {"Zoom in", [&] { ActionNamed("Zoom in")->trigger(); }},
        {"Zoom out", [&] { ActionNamed("Zoom out")->trigger(); }},
        {"Zoom 1:1", [&] { ActionNamed("Zoom 1:1")->trigger(); }},
        {"Compass off and on",
         [&] {
             ActionNamed("Compass")->trigger();
             ActionNamed("Compass")->trigger();
         }},
        {"Copyright off and on",
         [&] {
             ActionNamed("Copyright")->trigger();
             ActionNamed("Copyright")->trigger();
         }},
    };
    for (const auto& step : steps) {
        step.act();
        QTest::qWait(0);
        EXPECT_EQ(Status(), measured) << step.name;
    }

    ToolAction(Tool::Search)->trigger();
    const QString hint = viewer::ToolHint(Tool::Search, false);
    ASSERT_EQ(Status(), hint);
    for (const auto& step : steps) {
        step.act();
        QTest::qWait(0);
        EXPECT_EQ(Status(), hint) << step.name;
    }
    // A tool's hint is also its button's tool tip.
    EXPECT_TRUE(ToolAction(Tool::Area)->toolTip().contains(viewer::ToolHint(Tool::Area, false)));
}

// A call that fails says why until the next call: one that succeeds with nothing to say clears
// the failure, as opening an image does.
TEST_F(ViewerKeepsItsWord, ACallThatSucceedsClearsAFailure) {
    Click("Search at the point");
    ASSERT_TRUE(Status().endsWith(")")) << Status().toStdString();
    ASSERT_TRUE(window->Open(Ortho()));
    EXPECT_EQ(Status(), "");
    Click("Search at the point");
    ASSERT_TRUE(Status().endsWith(")")) << Status().toStdString();
    ActionNamed("Zoom in")->trigger();
    EXPECT_EQ(Status(), "");
}

TEST_F(ViewerKeepsItsWord, TheHitTableReadsPercentagesAndKeepsTheImageShownInSight) {
    SearchAt(ListWarehouseOfTwoPlaces());
    QTableWidget* table = HitTable();
    ASSERT_GE(table->rowCount(), 5);
    const auto crosshairs = CrosshairsOfHits();
    ASSERT_EQ(int(crosshairs.size()), table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_NEAR(table->item(row, 4)->text().toDouble(), 100 * crosshairs[row].first, 0.051)
            << "row " << row << ": " << table->item(row, 4)->text().toStdString();
        EXPECT_NEAR(table->item(row, 5)->text().toDouble(), 100 * crosshairs[row].second, 0.051)
            << "row " << row << ": " << table->item(row, 5)->text().toStdString();
    }

    // West of the first place only its images are found; a walk east to the second place
    // loads an image of it from a longer list.
    SearchAt(scene->ToGround({-40.0, 5.0}));
    Click("S");
    const int before = table->rowCount();
    ASSERT_TRUE(MarkedHit().startsWith("place-a-S")) << MarkedHit().toStdString();
    ActionNamed("Zoom 1:1")->trigger();
    ToolAction(Tool::Navigate)->trigger();
    const int loads = Logged().count("ImageLoaded");
    const QPoint centre = window->View().rect().center();
    Drag(centre, centre + QPoint(170, 0));
    QTest::qWait(0);
    ASSERT_GT(Logged().count("ImageLoaded"), loads) << Logged().toStdString();
    ASSERT_TRUE(MarkedHit().startsWith("place-b-S")) << MarkedHit().toStdString();
    ASSERT_GT(table->rowCount(), before);
    EXPECT_TRUE(MarkedRowInSight())
        << "row " << table->selectedItems().front()->row() << " of " << table->rowCount();
}

// The window takes each size; its parts do not overlap and each panel gets at least its minimum
// (so its own widgets do not overlap either); the picture is wider than the side panels, taller
// than the hit panel and keeps at least half of the window's width.
TEST_F(ViewerKeepsItsWord, ANarrowWindowGivesThePictureTheRoomFirst) {
    ASSERT_TRUE(window->Open(Oblique()));
    SearchAt(ListWarehouse());
    // The width of the side panels and the height of the hit panel.
    const auto panelRoom = [&] {
        QSize room;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (window->dockWidgetArea(dock) == Qt::RightDockWidgetArea)
                room.setWidth(dock->width());
            else
                room.setHeight(dock->height());
        }
        return room;
    };
    const QSize atFirst = panelRoom();
    std::vector<QSize> sizes = {QSize(1100, 760), QSize(800, 600), QSize(400, 600), QSize(640, 480),
                                QSize(400, 400)};
    sizes.push_back(window->minimumSizeHint().expandedTo(window->minimumSize()));
    sizes.push_back(viewer::ViewerWindow::DefaultSize());
    for (const QSize size : sizes) {
        const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
        window->resize(size);
        QTest::qWait(0);
        QApplication::processEvents();
        EXPECT_EQ(window->size(), size) << what;

        std::vector<QWidget*> parts = {window->menuBar(), window->statusBar(), &window->View()};
        int sideWidth = 0, bottomHeight = 0;
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            parts.push_back(bar);
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (!dock->isVisible())
                continue;
            parts.push_back(dock);
            if (window->dockWidgetArea(dock) == Qt::RightDockWidgetArea)
                sideWidth = std::max(sideWidth, dock->width());
            else
                bottomHeight = std::max(bottomHeight, dock->height());
        }
        const std::vector<QWidget*> panels = {&window->Search(), &window->Hits(),
                                              &window->Events()};
        for (QWidget* panel : panels) {
            const QSize least = panel->minimumSizeHint().expandedTo(panel->minimumSize());
            EXPECT_GE(panel->width(), least.width())
                << what << ": " << panel->metaObject()->className();
            EXPECT_GE(panel->height(), least.height())
                << what << ": " << panel->metaObject()->className();
        }
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                if (parts[i]->isVisible() && parts[j]->isVisible()) {
                    EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                        << what << ": " << parts[i]->metaObject()->className() << " "
                        << parts[i]->windowTitle().toStdString() << " and "
                        << parts[j]->metaObject()->className() << " "
                        << parts[j]->windowTitle().toStdString();
                }

        const QSize picture = window->View().size();
        EXPECT_GE(picture.width(), sideWidth) << what;
        EXPECT_GE(picture.height(), bottomHeight) << what;
        EXPECT_GE(2 * picture.width(), size.width()) << what << ": " << picture.width();
    }
    // Back at the first size the panels have their first sizes again.
    EXPECT_EQ(panelRoom(), atFirst);
}

// The extraction is the last one the control made, whatever image is shown when it is saved:
// the save dialog, its suggested name and the status bar name the image it was cut from.
TEST_F(ViewerKeepsItsWord, SavingAnExtractionNamesTheImageItWasCutFrom) {
    const QString oblique = Oblique();
    const QString ortho = Ortho();
    ASSERT_TRUE(window->Open(oblique));
    ToolAction(Tool::Extract)->trigger();
    Drag(QPoint(100, 100), QPoint(300, 250));
    ASSERT_TRUE(Logged().contains("ImageExtracted")) << Logged().toStdString();
    ASSERT_TRUE(window->Open(ortho));

    const QString saved = QString::fromStdString(folder.Native("saved.jpg"));
    QString title, suggested;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        answer.stop();
        title = dialog->windowTitle();
        const QStringList chosen = dialog->selectedFiles();
        suggested = chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
        dialog->selectFile(saved);
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    });
    answer.start();
    ActionNamed("Save extraction...")->trigger();
    answer.stop();

    const QString name = QFileInfo(oblique).fileName();
    EXPECT_TRUE(title.contains(name)) << title.toStdString();
    EXPECT_TRUE(suggested.startsWith(QFileInfo(oblique).completeBaseName()))
        << suggested.toStdString();
    ScopedVariant length;
    ASSERT_EQ(control.Call(viewer::member::GetExtractedImageLength, {}, length), S_OK);
    EXPECT_EQ(QFileInfo(saved).size(), length.lVal);
    EXPECT_TRUE(Status().contains(name)) << Status().toStdString();
    EXPECT_TRUE(Status().contains(saved)) << Status().toStdString();
}

} // namespace

// The zooms act on the image shown: without one (at the start, after an open that failed) they
// are not offered, so a failure's reason stays in the status line.
TEST_F(ViewerKeepsItsWord, TheZoomsAreOfferedOnlyWhileAnImageIsShown) {
    const QStringList zooms = {"Zoom in", "Zoom out", "Zoom 1:1"};
    const auto offered = [&] {
        bool all = true;
        for (const QString& zoom : zooms)
            all = all && ActionNamed(zoom)->isEnabled();
        return all;
    };
    const auto noneOffered = [&] {
        bool none = true;
        for (const QString& zoom : zooms)
            none = none && !ActionNamed(zoom)->isEnabled();
        return none;
    };
    EXPECT_TRUE(noneOffered());
    ASSERT_TRUE(window->Open(Ortho()));
    EXPECT_TRUE(offered());
    const QString missing = QString::fromStdString(folder.Native("missing.kvq"));
    EXPECT_FALSE(window->Open(missing));
    const QString reason = Status();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(noneOffered());
    ActionNamed("Zoom in")->trigger(); // a disabled action does nothing
    EXPECT_EQ(Status(), reason);
}
