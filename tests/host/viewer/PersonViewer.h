// The viewer's window as a person meets it under Qt's offscreen platform, at its default size,
// with the samples, the warehouse and the gestures the tests give it.
#pragma once

#include "host/viewer/EventPanel.h"
#include "host/viewer/HitPanel.h"
#include "host/viewer/SearchPanel.h"
#include "host/viewer/StatusTexts.h"
#include "host/viewer/ViewerWindow.h"
#include "tests/support/TempFolder.h"
#include "tools/samples/SampleImages.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <variant>

// Tests print a text that differs as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace viewertest {

using viewer::Tool;

class ViewerAsAPersonUsesIt : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        ASSERT_TRUE(control.Ready());
        window = std::make_unique<viewer::ViewerWindow>(control);
        window->resize(viewer::ViewerWindow::DefaultSize());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QString Sample(const wchar_t* name,
                   std::variant<sampleimages::CameraSetup, sampleimages::OrthoSetup> model) {
        sampleimages::SampleRequest request;
        request.name = name;
        request.width = 1200;
        request.height = 900;
        request.model = model;
        sampleimages::SampleResult result;
        EXPECT_TRUE(sampleimages::WriteSample(request, folder.Wide(""), result).IsSuccess());
        return QString::fromStdWString(result.imagePath);
    }

    // Samples larger than the view, written when a test asks for them.
    QString Oblique() { return Sample(L"oblique", sampleimages::CameraSetup{}); }
    QString Ortho() { return Sample(L"ortho", sampleimages::OrthoSetup{}); }

    // A warehouse of the four sides and the ortho of a place, listed in the search panel; the
    // place in radians (x longitude, y latitude).
    Location ListWarehouse() {
        samplewarehouse::WrittenWarehouse written;
        EXPECT_TRUE(samplewarehouse::WriteWarehouse(
            folder.Wide(""), L"warehouse.idx",
            samplewarehouse::DirectionSet(L"place-", {5.0, 5.0}, 320, 240, true), written));
        window->Search().AddWarehouse(QString::fromStdWString(written.indexPath));
        return written.images.front().scene->ToGround({5.0, 5.0});
    }

    void SearchAt(const Location& place) {
        window->Search().PointChosen(place.y, place.x);
        window->Search().RequestSearch();
        QTest::qWait(0);
    }

    QAction* ToolAction(Tool tool) {
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->text() == viewer::ToolName(tool))
                    return action;
        return nullptr;
    }

    QPushButton* Button(const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    QTableWidget* HitTable() { return window->Hits().findChild<QTableWidget*>(); }
    QString MarkedHit() {
        const QList<QTableWidgetItem*> marked = HitTable()->selectedItems();
        return marked.isEmpty() ? QString() : marked.front()->text();
    }
    void Click(const QString& button) {
        ASSERT_NE(Button(button), nullptr) << button.toStdString();
        Button(button)->click();
        QTest::qWait(0);
    }
    // A drag over the view from one point to another, in four moves.
    void Drag(QPoint from, QPoint to) {
        QWidget& view = window->View();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            const QPointF at = from + (to - from) * step / 4.0;
            QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &move);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    }
    // The status bar's line: the last outcome, measurement or hint.
    QString Status() const { return window->Status().text(); }
    QString Logged() const { return window->Events().toPlainText(); }

    TempFolder folder;
    viewer::ControlConnection control;
    std::unique_ptr<viewer::ViewerWindow> window;
};

} // namespace viewertest
