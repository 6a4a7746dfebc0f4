// The run commands and the run driver.
#include "app/LxDlg.h"

void CLxDlg::OnSearch() {}
void CLxDlg::OnReplace() {}
int CLxDlg::BuildBooleanSearch() { return 0; }
void CLxDlg::ProcessFiles(int) {}
