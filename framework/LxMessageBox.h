// The one way the program shows a message box. Quiet mode is the switch of a run without
// a window: no box is shown, each text goes to the quiet sink (the run turns it into a
// report line) and the question takes the answer that changes nothing; no modal dialog
// is shown either (it ends at once with IDCANCEL). Tests install a hook that sees each
// box of a run with a window and chooses its answer.
#pragma once
#include "LxArray.h"
#include "LxString.h"

typedef int (*LxMessageBoxHook)(const CString& text, unsigned int type);
typedef void (*LxQuietMessageSink)(const CString& text, unsigned int type, void* context);

// Shows text with the MB_* type flags; the owner is the application's main window.
// With MB_HELP and a help context the Help button opens that context of the help file;
// without a context or without the help file the box has no Help button (the hook
// sees the type without MB_HELP then).
int LxMessageBox(const CString& text, unsigned int type = 0 /* MB_OK */, unsigned int helpId = 0);
// Shows a string-table text.
int LxMessageBox(unsigned int stringId, unsigned int type = 0, unsigned int helpId = 0);

// While quiet, boxes are not shown and the quiet answer is returned.
void LxSetQuietMessages(bool quiet);
bool LxIsQuietMessages();
// Where the texts of silenced boxes go while quiet (nullptr: they are kept, in order, for
// LxTakeQuietMessages, so that none said before the run could take them is lost).
void LxSetQuietMessageSink(LxQuietMessageSink sink, void* context);
// The kept texts, oldest first; the list is emptied.
CStringArray LxTakeQuietMessages();
// Replaces the box by a callback (nullptr restores the real box); returns the previous hook.
LxMessageBoxHook LxSetMessageBoxHook(LxMessageBoxHook hook);
// The answer a box of this type gives when nobody is asked (its default button).
int LxDefaultMessageBoxAnswer(unsigned int type);
// The answer of a question nobody can be asked: the one that changes no file (No, Cancel,
// Abort); a plain message gives OK.
int LxQuietMessageBoxAnswer(unsigned int type);
