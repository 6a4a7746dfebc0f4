// List-files mode and the run's file list.
#include "app/LxDlg.h"

void CLxDlg::ListFiles() {}
void CLxDlg::BuildRunFileList(CFileListBuilder&, CWnd*) {}
