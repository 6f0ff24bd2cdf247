// What the status bar and the file dialogs say: the outcome of a call (the control's last-error
// text, its lines kept apart, the code beside it), the gesture of each tool, and the files the
// control opens.
#pragma once

#include "host/viewer/DispatchIds.h"

#include <QString>

namespace viewer {

// The name of a tool as the tool bar shows it.
QString ToolName(Tool tool);
// The one-line hint of a tool's gesture; the search tool's depends on whether a warehouse is
// listed to search.
QString ToolHint(Tool tool, bool warehousesListed);

// The line for a call's outcome: the last-error text's lines joined by " | ", then the code in
// brackets when the call failed. A failure without text says the reason instead, or the code's
// meaning. Empty for a success without text.
QString OutcomeText(const QString& lastError, HRESULT status, const QString& reason = {});

// The scheme of an address ("http", "https", ...); empty for a file's path.
QString AddressScheme(const QString& path);

// Why a path could not be opened, as far as the viewer can tell: an address of another scheme
// than http: is not read at all.
enum class OpenFailure { NotAnImage, Missing, Unreadable, Address, NotHttp };
// "NAME could not be opened: ..." for a file's name (or an address).
QString OpenFailureText(const QString& name, OpenFailure failure);

// The open dialog's filter: the image files the control opens, then all files.
QString ImageFileFilter();
// The save dialog's filter for an extraction (the control encodes it as JPEG), then all files.
QString ExtractionFileFilter();

} // namespace viewer
