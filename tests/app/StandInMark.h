// The mark the stand-in libraries leave when their entry point runs: while this object
// lives, LX_STANDIN_MARK (inherited by the programs the test starts) names a file in a
// folder of its own, which the entry point creates.
#pragma once
#include "TestSupport.h"
#include <windows.h>

class StandInMark {
public:
    StandInMark() { SetEnvironmentVariableW(L"LX_STANDIN_MARK", m_folder / L"entry-point-ran"); }
    ~StandInMark() { SetEnvironmentVariableW(L"LX_STANDIN_MARK", nullptr); }
    StandInMark(const StandInMark&) = delete;
    StandInMark& operator=(const StandInMark&) = delete;
    bool Left() const { return GetFileAttributesW(m_folder / L"entry-point-ran") != INVALID_FILE_ATTRIBUTES; }

private:
    LxTest::TempFolder m_folder;
};
