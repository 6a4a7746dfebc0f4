// Entry of every test program: the application object the program's code expects
// (profile key, name), message boxes answered without showing them, then the tests.
#include "framework/Framework.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>

static int RecordMessageBox(const CString& text, unsigned int type)
{
    return LxTest::MessageBoxes().Answer(text, type);
}

int main(int argc, char** argv)
{
    CWinApp app(L"Lexarion");
    app.SetRegistryKey(L"Kestrand Software Inc.");
    app.SetProfileName(L"LX32");
    LxSetMessageBoxHook(RecordMessageBox);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
