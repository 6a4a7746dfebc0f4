// Who may hand a command line to a running main window, and to whom: only another
// instance of this program. The hand-over can start a replace without questions, so a
// message from any other window is ignored; and a second instance hands its command line
// only to a window of this program, not to any window that looks like one.
#pragma once
#include "framework/LxString.h"
#include <windows.h>

// dwData of the hand-over's COPYDATASTRUCT: this program's own tag.
const ULONG_PTR kCommandLineHandOverTag = 0x4C58434Cu;   // "LXCL"

// Whether the window the hand-over names as its sender belongs to another process whose
// program file is this process's own (full image paths compared). A window of this
// process is refused too: any sender could name one of ours.
bool IsHandOverSender(HWND sender);
// Whether the window belongs to a process (this one included) whose program file is this
// process's own.
bool IsWindowOfThisProgram(HWND window);
// The full image path of a process; false when it cannot be asked.
bool ProcessImagePath(DWORD processId, CString& path);
// Tests that hand a command line over from their own process allow it here.
void AllowHandOverFromOwnProcess(bool allow);
