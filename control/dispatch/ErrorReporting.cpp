// The last-error text the container reads, and the status text nothing reads.
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/dispatch/DispatchTable.h"

void CQuorvantelViewerCtrl::AppendLastError(const std::wstring& text) {
    try {
        if (!lastErrorText.empty())
            lastErrorText += L"\n";
        lastErrorText += text;
    } catch (...) { // no memory for the text: the call's own answer still reports the failure
    }
}

void CQuorvantelViewerCtrl::AppendStatusMessages(const std::wstring& text,
                                                 ReturnStatusPoolPtr& status) {
    try {
        AppendLastError(text);
        std::vector<std::wstring> messages;
        CollectStatusMessages(status, messages);
        for (const std::wstring& message : messages) {
            lastErrorText += L"\n";
            lastErrorText += message;
        }
    } catch (...) { // no memory for the text: the call's own answer still reports the failure
    }
}

void CQuorvantelViewerCtrl::SetStatusText(UINT stringId) {
    statusText = LoadResourceString(stringId);
}

// Every call empties the last-error text on entry, except those the table marks. A call may
// change what the canvas draws without asking for a redraw (the layer setters), so the next
// scroll renders the whole view again.
void CQuorvantelViewerCtrl::OnDispatchEntry(const DispatchEntry& entry, bool put) {
    const DWORD keeps = put ? ViewerDispatch::PutLeavesLastError : ViewerDispatch::LeavesLastError;
    if ((entry.flags & keeps) == 0)
        lastErrorText.clear();
    EndUnendedBarMove();
    ForgetRendering();
}
