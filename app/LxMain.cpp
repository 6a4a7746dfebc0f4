// Program entry: the application object and its start-up.
#include "app/LxApplication.h"
#include <windows.h>

static CLxApp theApp;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The start-up ends the process on every road: with no main window left there is
    // no message loop to run.
    theApp.InitInstance();
    const int code = theApp.ExitInstance();
    // A run without a window tells its caller whether it was carried out.
    return theApp.m_nExitCode ? theApp.m_nExitCode : code;
}
