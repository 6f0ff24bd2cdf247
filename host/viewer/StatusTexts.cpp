/*
 * Produces the viewer's user-facing strings: tool names and hints, call outcomes, open failures
 * and file dialog filters. The tool texts live in one table indexed by the Tool value. OutcomeText
 * combines the control's last-error text with the result code, falling back from that text to the
 * caller's reason and then to the meaning of a known code. OpenFailureText uses AddressScheme to
 * name the scheme of an address it will not read.
 */
#include "host/viewer/StatusTexts.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>

namespace viewer {

namespace {

struct ToolText {
    const char* name;
    const char* hint;
};

// One row per tool, in the order of the Tool values: ToolName and ToolHint index it by the enum's
// integer, so the rows must keep that order.
const ToolText ToolTexts[ToolCount] = {
    {"Pointer", "No tool: the mouse leaves the image as it is"},
    {"Search", "Click a place to search the warehouses there"},
    {"Distance", "Drag to measure; hold Shift to add corners, Alt or V to trace, Ctrl for a box"},
    {"Bearing", "Drag from a point for the bearing; press Ctrl while dragging to measure an angle"},
    {"Area", "Area: drag, hold Shift to add corners; Ctrl for a box, Alt or V to trace"},
    {"Height", "Height: drag from the foot to the top; hold Ctrl for a face (oblique images)"},
    {"Zoom", "Click to zoom in, Shift+click out, Ctrl+click to 1:1; drag a box to fill the view"},
    {"Elevation", "Drag for the elevation under the pointer; hold Ctrl for the rise from a base"},
    {"Navigate",
     "Drag a leg to walk there; Page Up/Down, Home/End step along the walk; double-click restarts"},
    {"Extract", "Drag a rectangle to extract it, double-click for the view; then File > Save "
                "extraction..."},
    {"Pan", "Drag to move the image"},
};

// The meanings of the control's own result codes.
QString MeaningOf(HRESULT status) {
    switch (static_cast<quint32>(status)) {
    case 0x80040202u:
        return QObject::tr("An image is loaded already");
    case 0x80040205u:
        return QObject::tr("The image cannot be opened");
    case 0x80040220u:
        return QObject::tr("Invalid input");
    case 0x80040221u:
        return QObject::tr("No matching image in the hit list");
    // Any other code, the control's or the system's, gets the generic line.
    default:
        return QObject::tr("The call failed");
    }
}

} // namespace

QString ToolName(Tool tool) {
    return QObject::tr(ToolTexts[static_cast<int>(tool)].name);
}

QString ToolHint(Tool tool, bool warehousesListed) {
    // Without a warehouse a click only sets the point, so the hint says that instead.
    if (tool == Tool::Search && !warehousesListed)
        return QObject::tr("Click a place to choose the search point; add a warehouse in the "
                           "Search panel to search there");
    return QObject::tr(ToolTexts[static_cast<int>(tool)].hint);
}

QString OutcomeText(const QString& lastError, HRESULT status, const QString& reason) {
    QStringList lines;
    // Lines are split at any run of CR and LF, then trimmed, and blank ones are dropped.
    for (const QString& line : lastError.split(QRegularExpression("[\r\n]+")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    if (!FAILED(status))
        return lines.join(" | ");
    // On failure the text wins over the reason, and the reason over the code's meaning. No text
    // and no reason with 0x80040220 gives "Invalid input (0x80040220)"; the text "A\r\n\r\nB"
    // gives "A | B (0x80040220)".
    if (lines.isEmpty())
        lines << (reason.isEmpty() ? MeaningOf(status) : reason);
    return QObject::tr("%1 (0x%2)")
        .arg(lines.join(" | "))
        .arg(static_cast<quint32>(status), 8, 16, QChar('0'));
}

QString AddressScheme(const QString& path) {
    static const QRegularExpression scheme("^([A-Za-z][A-Za-z0-9+.-]*)://");
    const QRegularExpressionMatch match = scheme.match(path);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString OpenFailureText(const QString& name, OpenFailure failure) {
    switch (failure) {
    case OpenFailure::Missing:
        return QObject::tr("%1 could not be opened: there is no such file").arg(name);
    case OpenFailure::Unreadable:
        return QObject::tr("%1 could not be opened: it cannot be read").arg(name);
    case OpenFailure::Address:
        return QObject::tr("%1 could not be opened").arg(name);
    case OpenFailure::NotHttp:
        return QObject::tr("%1 could not be opened: only http: addresses are read, not %2:")
            .arg(name, AddressScheme(name));
    case OpenFailure::NotAnImage:
        // NotAnImage, and any value outside the enum, gets the general line below.
        break;
    }
    return QObject::tr("%1 could not be opened: not an image file of a supported kind, or damaged")
        .arg(name);
}

QString ImageFileFilter() {
    return QObject::tr("Aerial images (*.kvq *.kvo *.KVQ *.KVO);;All files (*)");
}

QString ExtractionFileFilter() {
    return QObject::tr("JPEG images (*.jpg *.jpeg);;All files (*)");
}

} // namespace viewer
