// Process-wide values the engine reads at every compile and comparison, published
// by the main window and the run, and the error texts the compilers leave behind.
#pragma once
#include "framework/LxString.h"

// Code page of ANSI text (TextEncoding 0 and 1); 0 is the system's ANSI page.
extern int g_CodePage;
// 0: compare without regard to case. Set per item before its searchers are built or used.
extern int g_MatchCase;
// Greatest repeat count of the pattern language ("Max Reg Expr").
extern int g_MaxRegExpr;
// Left by the pattern compiler and the expression parser for their callers.
extern CString g_PatternError;
extern CString g_ExprError;

// TextEncoding of a file and of the narrow copies made for it.
enum TextEncoding { TE_BINARY = 0, TE_ANSI = 1, TE_UTF8 = 2, TE_UTF16LE = 3 };
