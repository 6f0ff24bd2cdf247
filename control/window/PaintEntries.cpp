// The paint messages of the control's window, handed to its painter.
#include "control/object/QuorvantelViewerCtrl.h"

void CQuorvantelViewerCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) {
    painter.Paint(dc, bounds, invalid);
}

LRESULT CQuorvantelViewerCtrl::OnPrint(HDC dc) {
    painter.Print(dc);
    return 0;
}
