// The keys' way into the results tree: one place that names the tree's operations.
#include "results/SearchListBox.h"

int CSearchListBox::TreeKeyAction(TreeKey action, int index)
{
    (void)action;
    (void)index;
    // The tree's collapse and expand operations arrive with the tree itself.
    return 0;
}
