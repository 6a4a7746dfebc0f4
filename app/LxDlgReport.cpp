// Report output, file errors and the summary of a run.
#include "app/LxDlg.h"

void CLxDlg::OpenRunReport() {}
void CLxDlg::WriteRunSummary() {}
void CLxDlg::ReportFileError(const wchar_t*, CFile*, UINT) {}
void CLxDlg::ReportFileError(UINT, CFile*, UINT) {}
