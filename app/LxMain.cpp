// Program entry: the application object and its start-up.
#include "framework/Framework.h"
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    CWinApp app(L"Lexarion");
    app.SetRegistryKey(L"Kestrand Software Inc.");
    app.SetProfileName(L"LX32");
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.ExitInstance();
}
