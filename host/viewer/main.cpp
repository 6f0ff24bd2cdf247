// aerial_viewer [--event-log FILE] [IMAGE]: the viewer control in a window a person uses. IMAGE
// is a file or an "http:" address; FILE receives every event of the control, one line each.
#include "host/viewer/ControlConnection.h"
#include "host/viewer/EventPanel.h"
#include "host/viewer/ViewerWindow.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("aerial_viewer");
    QCommandLineParser parser;
    parser.setApplicationDescription("Views geo-referenced aerial photographs.");
    parser.addHelpOption();
    const QCommandLineOption eventLog("event-log", "Writes every event to FILE.", "FILE");
    parser.addOption(eventLog);
    parser.addPositionalArgument("image", "An image file or an http: address to open.");
    parser.process(application);

    viewer::ControlConnection control;
    if (!control.Ready()) {
        std::fprintf(stderr, "cannot make the viewer control\n");
        return 1;
    }
    viewer::ViewerWindow window(control);
    if (parser.isSet(eventLog) && !window.Events().LogTo(parser.value(eventLog))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(eventLog)));
        return 1;
    }
    window.resize(viewer::ViewerWindow::DefaultSize());
    window.show();
    if (!parser.positionalArguments().isEmpty())
        window.Open(parser.positionalArguments().first());
    return application.exec();
}
