// The data exchange of unsigned numbers and of a combo box's selection, and the range
// check of signed numbers, with the framework's messages "Enter a positive integer."
// and "Enter an integer between %1 and %2.". A refused value ends the exchange with the
// focus on its control.
#pragma once
#include "LxWnd.h"

// An unsigned decimal integer (0..4294967295), spaces around it allowed.
void DDX_Text(CDataExchange* pDX, int id, unsigned int& value);
// The index of a combo box's selected item (-1: none); showing -1 clears the selection.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Checks the value just taken from the last prepared control; showing does nothing.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
// The range message with both bounds put in.
CString FormatIntRangeMessage(int minValue, int maxValue);
