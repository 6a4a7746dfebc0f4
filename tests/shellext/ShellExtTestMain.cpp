// Entry of the extension's tests: the calling thread is a single-threaded apartment, as the
// file manager's threads are.
// The main program's script reader, which reads the extension's script back in the tests,
// expects its application object; its message boxes are answered without showing them.
#include "framework/Framework.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

static int AnswerMessageBox(const CString&, unsigned int)
{
    return IDOK;
}

int main(int argc, char** argv)
{
    CWinApp app(L"Lexarion");
    LxSetMessageBoxHook(AnswerMessageBox);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
