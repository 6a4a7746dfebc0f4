// Replace output: temporary files, passes, backups, write-back and the undo batch file.
#include "app/LxDlg.h"

int CLxDlg::CreateTempFiles(int, CFile*) { return 0; }
int CLxDlg::OpenFilePass(int, CString*, int, CFile*) { return 0; }
int CLxDlg::MakeBackupPath(CString*, CString*) { return 0; }
void CLxDlg::WriteBackFile(CFile*) {}
