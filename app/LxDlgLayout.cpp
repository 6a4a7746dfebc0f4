// Layout of the main window.
#include "app/LxDlg.h"

void CLxDlg::ResetResultsLabel() {}
