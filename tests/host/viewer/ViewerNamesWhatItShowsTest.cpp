// The viewer names what it shows and why it cannot: the hit marked is the copy the control
// loaded when two warehouses hold files of the same names, the hit table's last column takes the
// room left after every search, a failure says its real reason, and an open that waits says so
// before it blocks.
#include "tests/host/viewer/PersonViewer.h"
#include "tools/warehouse/LoopbackHttpServer.h"
#include "tools/warehouse/LoopbackWarehouse.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace {

using viewertest::ViewerAsAPersonUsesIt;

class ViewerNamesWhatItShows : public ViewerAsAPersonUsesIt {
protected:
    // Two places 60 m apart: the four sides and the ortho of the first, the four sides of the
    // second, in a local index. Answers the first place (radians, x longitude).
    Location WriteWarehouseOfTwoPlaces() {
        auto images = samplewarehouse::DirectionSet(L"place-a-", {5.0, 5.0}, 480, 360, true);
        for (auto& image : samplewarehouse::DirectionSet(L"place-b-", {65.0, 5.0}, 480, 360, false))
            images.push_back(image);
        EXPECT_TRUE(samplewarehouse::WriteWarehouse(folder.Wide(""), L"two.idx", images, written));
        return written.images.front().scene->ToGround({5.0, 5.0});
    }

    // The key of the marked row; empty without one.
    QString MarkedKey() {
        const QList<QTableWidgetItem*> marked = HitTable()->selectedItems();
        return marked.isEmpty() ? QString() : HitTable()->item(marked.front()->row(), 1)->text();
    }

    QAction* MenuAction(const QString& text) {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text().remove('&') == text)
                return action;
        return nullptr;
    }

    samplewarehouse::WrittenWarehouse written;
};

// The local index and an HTTP warehouse serving the same files, 18 hits of nine names: whichever
// copy a side or a step loads, its row is marked (a copy fetched over HTTP has the warehouse's
// key; a local one the index's "@" key) and in sight.
TEST_F(ViewerNamesWhatItShows, TheMarkedHitIsTheCopyShownWhenTwoWarehousesShareFileNames) {
    const Location place = WriteWarehouseOfTwoPlaces();
    loopbackwarehouse::LoopbackWarehouse served(loopbackwarehouse::ServedCopies(written));
    ASSERT_GT(served.Port(), 0);
    window->Search().AddWarehouse(QString::fromStdWString(written.indexPath));
    window->Search().AddWarehouse(QString::fromStdWString(served.Entry("copies")));
    int overHttp = 0, local = 0;
    std::size_t requestsBefore = 0;
    // A step that loads an image: a request to the HTTP warehouse means its copy is shown.
    const auto step = [&](const std::string& what, const std::function<void()>& act) {
        const int loads = Logged().count("ImageLoaded");
        act();
        if (Logged().count("ImageLoaded") == loads)
            return;
        const std::vector<std::string> keys = served.RequestedKeys();
        const bool fetched = keys.size() > requestsBefore;
        requestsBefore = keys.size();
        const QString name = window->windowTitle().section(" - ", 0, 0);
        ASSERT_FALSE(name.isEmpty()) << what;
        const QString key = fetched ? QString::fromStdString(keys.back()) : "@" + name;
        (fetched ? overHttp : local) += 1;
        EXPECT_EQ(MarkedKey(), key) << what << (fetched ? ": fetched over HTTP" : ": local");
        const QList<QTableWidgetItem*> marked = HitTable()->selectedItems();
        ASSERT_FALSE(marked.isEmpty()) << what;
        EXPECT_TRUE(
            HitTable()->viewport()->rect().contains(HitTable()->visualItemRect(marked.front())))
            << what << ": row " << marked.front()->row();
    };
    step("the search", [&] { SearchAt(place); });
    ASSERT_EQ(window->Hits().RowCount(), 18) << Status().toStdString();
    window->Hits().findChild<QCheckBox*>()->setChecked(true);
    for (const char* side : {"N", "E", "S", "W", "O"}) {
        step(side, [&] { Click(side); });
        for (int next = 0; next < 4; ++next)
            step(std::string(side) + " next " + std::to_string(next), [&] { Click("Next"); });
    }
    // Both warehouses' copies were shown.
    EXPECT_GT(overHttp, 0);
    EXPECT_GT(local, 0);
}

// The hit table's last column ends at the viewport's right edge after each search fills the
// table, not only after the first.
TEST_F(ViewerNamesWhatItShows, TheLastColumnTakesTheRoomLeftAfterEverySearch) {
    const Location place = WriteWarehouseOfTwoPlaces();
    window->Search().AddWarehouse(QString::fromStdWString(written.indexPath));
    QTableWidget* table = HitTable();
    // The width its texts ask for.
    const auto textWidth = [view = static_cast<QAbstractItemView*>(table)](int column) {
        return view->sizeHintForColumn(column);
    };
    const int last = table->columnCount() - 1;
    for (const int search : {1, 2, 3}) {
        SearchAt(place);
        ASSERT_GT(table->rowCount(), 0) << search;
        QApplication::processEvents();
        int texts = 0;
        for (int column = 0; column < table->columnCount(); ++column)
            texts += textWidth(column);
        ASSERT_LT(texts, table->viewport()->width()) << "the texts fill the table already";
        EXPECT_EQ(table->columnViewportPosition(last) + table->columnWidth(last),
                  table->viewport()->width())
            << "search " << search << ": the last column is " << table->columnWidth(last)
            << " pixels wide";
        EXPECT_GE(table->columnWidth(last), textWidth(last)) << search;
    }
}

// A failure names its real reason: an https: address is not read (only http: is), and a search
// without a warehouse needs one listed.
TEST_F(ViewerNamesWhatItShows, AFailureSaysItsRealReason) {
    const struct {
        const char* name;
        std::function<void()> act;
        QString lead;
    } cases[] = {
        {"https address", [&] { window->Open("https://127.0.0.1:9/images/oblique.kvq"); },
         "https://127.0.0.1:9/images/oblique.kvq could not be opened: only http: addresses are "
         "read"},
        {"search without a warehouse", [&] { Click("Search at the point"); },
         "Add a warehouse to search"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window->Open(Ortho())) << c.name;
        c.act();
        EXPECT_TRUE(Status().startsWith(c.lead)) << c.name << ": " << Status().toStdString();
        EXPECT_FALSE(Status().contains("no such file")) << c.name;
        EXPECT_TRUE(Status().endsWith(")")) << c.name << ": " << Status().toStdString();
    }
}

// While the control waits for an address, the window has painted itself without the dialog, the
// status line names the address being opened and the cursor shows the wait; afterwards the
// cursor is the view's again.
TEST_F(ViewerNamesWhatItShows, AnOpenThatWaitsSaysSoBeforeItBlocks) {
    // What the window showed when the control's request arrived.
    std::mutex mutex;
    QString status;
    QStringList paintedStatus;
    bool dialogHidden = false, viewPaintedSinceDialog = false, requested = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    bool cursorOverridden = false;

    struct Watch : QObject {
        std::function<void(QObject*, QEvent*)> seen;
        bool eventFilter(QObject* object, QEvent* event) override {
            seen(object, event);
            return false;
        }
    } watch;
    watch.seen = [&](QObject* object, QEvent* event) {
        std::lock_guard<std::mutex> lock(mutex);
        if (event->type() == QEvent::Hide && qobject_cast<QInputDialog*>(object) != nullptr) {
            dialogHidden = true;
            viewPaintedSinceDialog = false;
        }
        if (event->type() != QEvent::Paint)
            return;
        if (object == &window->Status())
            paintedStatus << window->Status().text();
        if (object == &window->View() && dialogHidden)
            viewPaintedSinceDialog = true;
    };
    QApplication::instance()->installEventFilter(&watch);

    LoopbackHttpServer server([&](httplib::Server& routes) {
        routes.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
            // The viewer's thread waits in the control's load meanwhile.
            std::lock_guard<std::mutex> lock(mutex);
            requested = true;
            status = window->Status().text();
            const QCursor* overriding = QApplication::overrideCursor();
            cursorOverridden = overriding != nullptr;
            cursor = overriding != nullptr ? overriding->shape() : Qt::ArrowCursor;
            response.status = 404;
        });
    });
    ASSERT_GT(server.Port(), 0);
    const QString address = QString::fromStdWString(server.Url("/images/oblique.kvq"));

    ASSERT_TRUE(window->Open(Ortho()));
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        answer.stop();
        dialog->setTextValue(address);
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    });
    answer.start();
    MenuAction("Open address...")->trigger();
    answer.stop();
    QApplication::instance()->removeEventFilter(&watch);

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_TRUE(requested);
    EXPECT_TRUE(status.startsWith("Opening " + address)) << status.toStdString();
    EXPECT_TRUE(paintedStatus.contains(status)) << paintedStatus.join(", ").toStdString();
    EXPECT_TRUE(dialogHidden);
    EXPECT_TRUE(viewPaintedSinceDialog);
    EXPECT_TRUE(cursorOverridden);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    // Over: the wait cursor is gone and the status line says why the address failed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Status().startsWith(address + " could not be opened")) << Status().toStdString();
}

} // namespace
