// The tool table against what it describes: the control's tool user interfaces and the event
// table.
#include "control/tools/ToolTable.h"
#include "control/events/ControlEvents.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using test_support::ViewerControl;

// Each row's interface is a distinct one whose model measures by the row's code: a row and
// an interface out of step would measure with another tool.
TEST(ToolTable, EachRowHasItsOwnInterfaceMeasuringByItsCode) {
    ViewerControl viewer;
    const CQuorvantelViewerCtrl& control = viewer.Control();
    std::set<const UITypes::ToolUserInterface*> interfaces;
    std::set<int> cursors;
    for (const UITypes::ToolRow& row : UITypes::ToolTable) {
        SCOPED_TRACE(testing::Message() << row.number);
        const UITypes::ToolUserInterface* tool = control.GetToolUI(row.number);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(interfaces.insert(tool).second);
        EXPECT_TRUE(cursors.insert(row.cursor).second);
        EXPECT_EQ(tool->GetCursorId(), row.cursor);
        const auto* model = dynamic_cast<const QuorvantelInternalUseOnlyTypes::ToolBase*>(tool);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetMeasureCode(), row.measureCode);
    }
    for (int outside :
         {UITypes::ToolNumber::None, -1, static_cast<int>(UITypes::ToolTable.size()) + 1})
        EXPECT_EQ(control.GetToolUI(outside), nullptr) << outside;
}

// The control fires a tool's result only through an event of one measured double: any other
// id in the table would be dropped without a word.
TEST(ToolTable, EveryMeasureEventCarriesOneMeasuredDouble) {
    for (const UITypes::ToolRow& row : UITypes::ToolTable) {
        for (DISPID event : {row.events.length, row.events.area}) {
            if (event != ControlEvents::NoEvent) {
                EXPECT_TRUE(ControlEvents::CarriesOneMeasure(event))
                    << row.number << " fires " << event;
            }
        }
    }
}

} // namespace
