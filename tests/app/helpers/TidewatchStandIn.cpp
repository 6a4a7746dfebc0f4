// A stand-in for the maker's update library, built as "Tidewatch64.dll" for the
// update-check tests: CheckForUpdate answers from a list the test sets and records
// what it was called with. Built once more without CheckForUpdate.
#include <windows.h>
#include <cwchar>

namespace {
const int kMaxCalls = 8;
int s_answers[kMaxCalls];
int s_answerCount = 0;
int s_current[3];
int s_newest[3];
int s_calls = 0;
wchar_t s_addresses[kMaxCalls][512];
wchar_t s_paths[kMaxCalls][1100];
int s_flags[kMaxCalls];
}  // namespace

extern "C" __declspec(dllexport) void StandInSetAnswers(const int* answers, int count, const int* current,
                                                        const int* newest)
{
    // A longer list is cut to the eight slots; with a shorter one, calls past its end get 99.
    s_answerCount = count < kMaxCalls ? count : kMaxCalls;
    for (int i = 0; i < s_answerCount; ++i)
        s_answers[i] = answers[i];
    for (int i = 0; i < 3; ++i) {
        s_current[i] = current[i];
        s_newest[i] = newest[i];
    }
    // Recording restarts at slot 0; addresses, paths and flags of earlier calls stay readable
    // until new calls overwrite them.
    s_calls = 0;
}

extern "C" __declspec(dllexport) int StandInCallCount()
{
    // Also counts calls past the eighth, so the result can exceed the valid indexes of the getters
    // below, 0 to 7.
    return s_calls;
}

extern "C" __declspec(dllexport) const wchar_t* StandInAddress(int call)
{
    return s_addresses[call];
}

extern "C" __declspec(dllexport) const wchar_t* StandInPath(int call)
{
    return s_paths[call];
}

extern "C" __declspec(dllexport) int StandInFlag(int call)
{
    return s_flags[call];
}

#ifndef LX_STANDIN_WITHOUT_EXPORT
extern "C" __declspec(dllexport) int CheckForUpdate(const wchar_t* address, const wchar_t* path, int* current,
                                                    int* newest, int flag)
{
    // The ninth call and later ones reuse slot 7, overwriting its record and its flag.
    int call = s_calls < kMaxCalls ? s_calls : kMaxCalls - 1;
    ++s_calls;
    // The last element of each zero-initialized buffer is never written, so a text cut at 511 or
    // 1099 characters stays terminated.
    wcsncpy(s_addresses[call], address ? address : L"(null)", 511);
    wcsncpy(s_paths[call], path ? path : L"(null)", 1099);
    s_flags[call] = flag;
    int answer = call < s_answerCount ? s_answers[call] : 99;
    // For any other answer the caller's two arrays stay untouched.
    if (answer == 0) {
        for (int i = 0; i < 3; ++i) {
            current[i] = s_current[i];
            newest[i] = s_newest[i];
        }
    }
    return answer;
}
#endif
