// Exports of the results list: the report head, copying, saving, printing and the HTML view.
#include "results/SearchListBox.h"

void CSearchListBox::WriteOutputHeader(CFile*) {}
