// The keys' way into the results tree: one place that names the tree's operations.
#include "results/SearchListBox.h"

int CSearchListBox::TreeKeyAction(TreeKey action, int index)
{
    switch (action) {
    case TreeToggle: return ToggleExpand(index);
    case TreeExpand: return Expand(index);
    case TreeCollapse: return Collapse(index);
    case TreeExpandAll: return ExpandAll();
    case TreeCollapseAll: return CollapseAll();
    }
    return 0;
}
