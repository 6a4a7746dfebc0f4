// The search header: the short description of a search that the results carry in front
// of them when they are copied, printed or saved (CSearchItem::BuildSearchHeader).
#pragma once
#include "engine/SearchItem.h"

// The name of an option from its command string (status-bar text, a line feed, the
// tooltip): the part before the first line feed, from the loaded language's table.
CString LoadOptionName(unsigned int commandId);
