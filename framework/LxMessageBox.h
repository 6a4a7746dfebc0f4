// The one way the program shows a message box. Quiet mode silences every box (the
// call then answers as if the default button was pressed); tests install a hook
// that sees each box and chooses its answer.
#pragma once
#include "LxString.h"

typedef int (*LxMessageBoxHook)(const CString& text, unsigned int type);

// Shows text with the MB_* type flags; the owner is the application's main window.
// With MB_HELP and a help context the Help button opens that context of the help file;
// without a context or without the help file the box has no Help button (the hook
// sees the type without MB_HELP then).
int LxMessageBox(const CString& text, unsigned int type = 0 /* MB_OK */, unsigned int helpId = 0);
// Shows a string-table text.
int LxMessageBox(unsigned int stringId, unsigned int type = 0, unsigned int helpId = 0);

// While quiet, boxes are not shown and the default answer is returned.
void LxSetQuietMessages(bool quiet);
bool LxIsQuietMessages();
// Replaces the box by a callback (nullptr restores the real box); returns the previous hook.
LxMessageBoxHook LxSetMessageBoxHook(LxMessageBoxHook hook);
// The answer a box of this type gives when nobody is asked (its default button).
int LxDefaultMessageBoxAnswer(unsigned int type);
