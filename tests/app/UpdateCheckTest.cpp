/*
 * Checks the text of the update request (version, mail body, mail link) and how the update check
 * acts on what the update library answers. The text tests call the building functions directly,
 * while the UpdateCheck tests run the whole check against a test library. There, UseLibrary loads
 * the library and diverts opened links into g_openedLinks, SetAnswers tells the library what to
 * return, and RunUpdateCheck does the work. The tests then read the recorded calls, boxes and
 * links. UseLibrary has to come before SetAnswers and the call readers, which go through
 * m_library. Library folder, link opener and records are shared by the whole process, so TearDown
 * resets them.
 */
#include "app/UpdateCheck.h"
#include "AppTestPaths.h"
#include "TestSupport.h"
#include "StandInMark.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

// Global because the link opener is a plain function with no object to write to; TearDown empties
// it between tests.
std::vector<CString> g_openedLinks;

void RecordLink(const CString& link)
{
    g_openedLinks.push_back(link);
}

// The text a mail program reads from a link part: %XX decoded, the bytes read as UTF-8.
CString Unescape(const CString& text)
{
    // Bytes are gathered before any decoding, since one character can take several escapes: %c3%a9
    // is two bytes but the single letter \x00e9.
    std::string bytes;
    for (int i = 0; i < text.GetLength(); ++i) {
        // A percent sign without two hex digits after it is kept as it stands, and the length test
        // keeps both look-aheads inside the text.
        if (text[i] == L'%' && i + 2 < text.GetLength() && iswxdigit(text[i + 1]) && iswxdigit(text[i + 2])) {
            bytes += (char)wcstol(text.Mid(i + 1, 2), nullptr, 16);
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            bytes += (char)text[i];   // the link itself is ASCII
        }
    }
    // One wide character for each byte is enough room, as UTF-8 never turns into more UTF-16 units
    // than it has bytes. The resize below cuts off the rest, and a failed conversion gives an
    // empty text.
    std::wstring out(bytes.size(), L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), (int)bytes.size(), &out[0], (int)out.size());
    out.resize(n > 0 ? n : 0);
    return CString(out.c_str());
}

// The value of one "&name=" part of a mail link, still escaped.
CString LinkPart(const CString& link, const wchar_t* name)
{
    // The key includes the leading "&", so even the first part is found only because the link
    // starts its query with "?&". A part that is absent gives "(missing)", which a test can tell
    // from an empty one.
    CString key = CString(L"&") + name + L"=";
    int at = link.Find(key);
    if (at < 0)
        return L"(missing)";
    at += key.GetLength();
    int end = link.Find(L'&', at);
    // A part runs to the next "&" or, for the last one, to the end of the link.
    return end < 0 ? link.Mid(at) : link.Mid(at, end - at);
}

TEST(UpdateMail, VersionsAreShownHighestPartFirst)
{
    const int version[3] = { 7, 2, 4 };
    // The array holds the lowest part first, so { 7, 2, 4 } reads 4.2.7.
    EXPECT_EQ(FormatUpdateVersion(version), L"4.2.7");
}

TEST(UpdateMail, BodyNamesVersionsOwnerAndOrganization)
{
    const int current[3] = { 3, 2, 1 };
    const int newest[3] = { 0, 0, 2 };
    const CString greeting =
        L"Hello!\n\nI have Lexarion version 1.2.3 and I'd like to update to version 2.0.0.\n\n"
        L"Can you help me?\n\nThank you!\n\n";
    // Owner and organization are dropped independently of each other, and with neither of them the
    // body ends after the greeting.
    struct Case {
        const wchar_t* owner;
        const wchar_t* organization;
        const wchar_t* tail;
    } cases[] = {
        { L"Jane Doe", L"Kestrand", L"Jane Doe\nKestrand\n" },
        { L"jdoe", L"Kestrand", L"Kestrand\n" },      // an account name is no signature
        { L"Jane Doe", L"", L"Jane Doe\n" },
        { L"", L"", L"" },
        { L"jdoe", L"", L"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildUpdateMailBody(L"Lexarion", current, newest, c.owner, c.organization), greeting + c.tail)
            << c.owner << L"/" << c.organization;
}

TEST(UpdateMail, EscapesWhatAMailLinkCannotHold)
{
    // The pair \r\n and the single \n both become one %0a, the hex digits are in lower case, and
    // the apostrophe stays as it is.
    EXPECT_EQ(EscapeForMailLink(L"100% <a=b> & c?\r\nx\ny 'q'"),
              L"100%25%20%3ca%3db%3e%20%26%20c%3f%0ax%0ay%20'q'");
    // The percent sign is escaped too, otherwise a typed "%0a" would arrive as a line break.
    EXPECT_EQ(EscapeForMailLink(L"%0a"), L"%250a");
    // '#' would end the link's query, '"' its quoting; other characters go as UTF-8.
    EXPECT_EQ(EscapeForMailLink(L"#1 \"Caf\x00e9\" \x0416 \xD83D\xDE00"),
              L"%231%20%22Caf%c3%a9%22%20%d0%96%20%f0%9f%98%80");
    // The subject is escaped inside the function, but the body must arrive already escaped: "x%0a"
    // passes unchanged here, while the "#" in the name below becomes %23.
    EXPECT_EQ(BuildUpdateMailLink(L"a@b.c", L"lx64", L"x%0a"), L"mailto:a@b.c?&subject=lx64%20Updates&body=x%0a");
    EXPECT_EQ(BuildUpdateMailLink(L"a@b.c", L"my lx#2", L"x"), L"mailto:a@b.c?&subject=my%20lx%232%20Updates&body=x");
}

TEST(UpdateMail, BodyWithLinkCharactersReachesTheMailProgramUnharmed)
{
    const int current[3] = { 0, 0, 1 };
    const int newest[3] = { 0, 0, 2 };
    // The names carry characters that would cut or split a link if they were left bare: &, #, %,
    // quotes and a letter outside ASCII.
    CString body = BuildUpdateMailBody(L"Lex & Co", current, newest, L"Ann O'Neil",
                                       L"Smith & Sons <R=D> 100%? #1 \"M\x00fcller\"");
    CString link = BuildUpdateMailLink(L"x@y.z", L"lx64", EscapeForMailLink(body));
    // Nothing in the body ends its part of the link or starts another one.
    EXPECT_EQ(link.Find(L'&', link.Find(L"&body=") + 1), -1);
    // The round trip is exact because the body uses bare \n; a \r would be lost in the escaping.
    EXPECT_EQ(Unescape(LinkPart(link, L"body")), body);
    EXPECT_EQ(LinkPart(link, L"subject"), L"lx64%20Updates");
}

// The stand-in library is taken from its own folder, set as the program's folder; the test
// keeps it loaded so that what it recorded outlives the check's own load and free.
class UpdateCheck : public testing::Test {
protected:
    // The opener is put back whether or not a library was loaded, so each test has to store the
    // previous one in m_previousOpener, through UseLibrary or on its own.
    void TearDown() override
    {
        if (m_library)
            FreeLibrary(m_library);
        SetUpdateLibraryFolder(CString());
        SetUpdateLinkOpener(m_previousOpener);
        g_openedLinks.clear();
        LxTest::MessageBoxes().Clear();
    }

    void UseLibrary(const char* builtPath)
    {
        // The folder has to be set first, as UpdateLibraryPath builds the path loaded next from
        // it.
        SetUpdateLibraryFolder(FolderOf(BuiltPath(builtPath)));
        // Loading the same path twice gives the same module, so the check's calls and the test's
        // questions meet in one set of data.
        m_library = LoadLibraryW(UpdateLibraryPath());
        ASSERT_NE(m_library, nullptr);
        m_previousOpener = SetUpdateLinkOpener(RecordLink);
        LxTest::MessageBoxes().Clear();
    }

    // Gives the library its return values, one for each call in order, and fixed versions, lowest
    // part first: 1.2.3 as the current one and 2.1.0 as the newest. The count read by Calls()
    // starts afresh with it, which the loop over several cases relies on.
    void SetAnswers(std::initializer_list<int> answers)
    {
        typedef void (*SetAnswersFn)(const int*, int, const int*, const int*);
        SetAnswersFn set = (SetAnswersFn)(void*)GetProcAddress(m_library, "StandInSetAnswers");
        ASSERT_NE(set, nullptr);
        const int current[3] = { 3, 2, 1 };
        const int newest[3] = { 0, 1, 2 };
        std::vector<int> list(answers);
        set(list.data(), (int)list.size(), current, newest);
    }

    // This and the three readers below need the library that exports these functions, so they
    // belong after UseLibrary(LX_UPDATE_STANDIN). Call numbers start at 0.
    int Calls() { return ((int (*)())(void*)GetProcAddress(m_library, "StandInCallCount"))(); }
    CString Address(int call)
    {
        return ((const wchar_t* (*)(int))(void*)GetProcAddress(m_library, "StandInAddress"))(call);
    }
    CString Path(int call) { return ((const wchar_t* (*)(int))(void*)GetProcAddress(m_library, "StandInPath"))(call); }
    int Flag(int call) { return ((int (*)(int))(void*)GetProcAddress(m_library, "StandInFlag"))(call); }

    std::vector<CString> BoxTexts()
    {
        std::vector<CString> texts;
        for (const LxTest::ShownBox& box : LxTest::MessageBoxes().Shown())
            texts.push_back(box.text);
        return texts;
    }

    // Stays null in tests that load no library, and TearDown then frees nothing.
    HMODULE m_library = nullptr;
    UpdateLinkOpener m_previousOpener = nullptr;
};

TEST_F(UpdateCheck, WithoutTheLibraryNothingHappens)
{
    // Recorded here as well, so that a link opened by mistake would fail the test and not start a
    // mail program.
    m_previousOpener = SetUpdateLinkOpener(RecordLink);
    EXPECT_FALSE(IsUpdateLibraryPresent());
    RunUpdateCheck();
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    EXPECT_TRUE(g_openedLinks.empty());
}

TEST_F(UpdateCheck, OnlyTheProgramFolderSuppliesTheLibrary)
{
    // The program's folder (the test program's) has no update library; one of that name in
    // the current folder and one on PATH are not loaded, not even to ask whether one is there.
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_EQ(UpdateLibraryPath(), FolderOf(program) + L"Tidewatch64.dll");
    // Has to exist before the check runs: the entry point of a loaded library leaves its file only
    // while the variable is set.
    StandInMark mark;
    LxTest::TempFolder current;
    // The copy bears the very name the check looks for, so a search through the current folder or
    // PATH would find it.
    ASSERT_TRUE(CopyFileW(BuiltPath(LX_LANG_SAME), current / L"Tidewatch64.dll", FALSE));
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW(current.Path());
    std::vector<wchar_t> path(32768);
    GetEnvironmentVariableW(L"PATH", path.data(), (DWORD)path.size());
    SetEnvironmentVariableW(L"PATH", current.Path() + L";" + path.data());
    m_previousOpener = SetUpdateLinkOpener(RecordLink);
    // The results are kept and judged only after PATH and the current folder are back, so that the
    // process is restored whatever they are. Leaving the folder also lets it be deleted, which
    // Windows refuses for a current folder.
    const bool present = IsUpdateLibraryPresent();
    RunUpdateCheck();
    SetEnvironmentVariableW(L"PATH", path.data());
    SetCurrentDirectoryW(before);
    EXPECT_FALSE(present);
    EXPECT_FALSE(mark.Left());
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

TEST_F(UpdateCheck, LibraryWithoutTheExportEndsSilently)
{
    UseLibrary(LX_UPDATE_STANDIN_NOEXPORT);
    // Presence depends on the library alone, not on its export, so the check does start and ends
    // without a box.
    EXPECT_TRUE(IsUpdateLibraryPresent());
    RunUpdateCheck();
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    EXPECT_TRUE(g_openedLinks.empty());
}

TEST_F(UpdateCheck, AnswersDecideTheMessage)
{
    UseLibrary(LX_UPDATE_STANDIN);
    EXPECT_TRUE(IsUpdateLibraryPresent());
    const CString upToDate = L"Lexarion is up to date!";
    const CString noInformation = L"Could not download configuration information!\nPlease try again later!";
    // Answers 1, 2 and 3 lead to a second call, while 6, 4 and -1 settle the matter at once. With
    // { 6, 2 } the second answer is never fetched, and { 2, 2 } ends after two calls without
    // information.
    struct Case {
        std::initializer_list<int> answers;
        int calls;
        CString message;
    } cases[] = {
        { { 6 }, 1, upToDate },
        { { 2, 6 }, 2, upToDate },
        { { 1, 6 }, 2, upToDate },
        { { 3, 2 }, 2, noInformation },
        { { 2, 2 }, 2, noInformation },
        { { 4 }, 1, noInformation },      // a failure is not retried elsewhere
        { { 6, 2 }, 1, upToDate },
        { { -1 }, 1, noInformation },
    };
    for (const Case& c : cases) {
        SetAnswers(c.answers);
        LxTest::MessageBoxes().Clear();
        RunUpdateCheck();
        EXPECT_EQ(Calls(), c.calls) << c.message.GetString();
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], c.message);
        // The low four bits of a box's type name its buttons; icon and default button lie above
        // them.
        EXPECT_EQ(LxTest::MessageBoxes().Shown()[0].type & 0xF, (unsigned)MB_OK);
    }
    EXPECT_TRUE(g_openedLinks.empty());
}

TEST_F(UpdateCheck, LibraryIsAskedWithBothAddressesAndTheLowerCaseProgramPath)
{
    UseLibrary(LX_UPDATE_STANDIN);
    // The first answer, 2, makes the check go on to the second address, so both calls can be
    // examined.
    SetAnswers({ 2, 6 });
    RunUpdateCheck();
    ASSERT_EQ(Calls(), 2);
    EXPECT_EQ(Address(0), kProductVersionInfoAddress);
    EXPECT_EQ(Address(1), kMakerVersionInfoAddress);
    wchar_t program[1100];
    GetModuleFileNameW(nullptr, program, 1100);
    CString expected(program);
    expected.MakeLower();
    EXPECT_EQ(Path(0), expected);
    EXPECT_EQ(Path(1), expected);
    EXPECT_EQ(Flag(0), 0);
    EXPECT_EQ(Flag(1), 0);
    // The check frees the library again: only the test's own load holds it.
    FreeLibrary(m_library);
    EXPECT_EQ(GetModuleHandleW(L"Tidewatch64.dll"), nullptr);
    // The test has given up its load already, so TearDown must not free the library a second time.
    m_library = nullptr;
}

TEST_F(UpdateCheck, NewerVersionDeclinedOpensNothing)
{
    UseLibrary(LX_UPDATE_STANDIN);
    SetAnswers({ 0 });
    // The answer is queued beforehand because the box is shown and answered within RunUpdateCheck.
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    RunUpdateCheck();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], L"A new version is now available!\nWould you like to request it?");
    EXPECT_EQ(LxTest::MessageBoxes().Shown()[0].type & 0xF, (unsigned)MB_YESNO);
    EXPECT_TRUE(g_openedLinks.empty());
}

// Sets the machine's registered owner for a test and puts the old values back.
class RegisteredOwnerOverride {
public:
    // Writes to the machine's part of the registry, which takes administrator rights. Without them
    // m_key stays null, nothing is changed and Ok() is false.
    RegisteredOwnerOverride(const wchar_t* owner, const wchar_t* organization)
    {
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, nullptr, 0,
                            KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        // Both old values are read before either is overwritten, so that the destructor can put
        // them back.
        Save(L"RegisteredOwner", m_owner, m_hadOwner);
        Save(L"RegisteredOrganization", m_organization, m_hadOrganization);
        Set(L"RegisteredOwner", owner);
        Set(L"RegisteredOrganization", organization);
    }
    ~RegisteredOwnerOverride()
    {
        if (!m_key)
            return;
        Restore(L"RegisteredOwner", m_owner, m_hadOwner);
        Restore(L"RegisteredOrganization", m_organization, m_hadOrganization);
        RegCloseKey(m_key);
    }
    bool Ok() const { return m_key != nullptr; }

private:
    void Save(const wchar_t* name, std::vector<BYTE>& data, bool& had)
    {
        // The first query asks only for the size, the second fetches the data. A value that does
        // not exist leaves had false.
        DWORD size = 0;
        had = RegQueryValueExW(m_key, name, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
        data.resize(size);
        if (had && size)
            RegQueryValueExW(m_key, name, nullptr, &m_type, data.data(), &size);
    }
    void Set(const wchar_t* name, const wchar_t* value)
    {
        // REG_SZ data is counted in bytes and includes the closing zero.
        RegSetValueExW(m_key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    void Restore(const wchar_t* name, const std::vector<BYTE>& data, bool had)
    {
        // A value that was not there before is deleted again, not left behind as an empty one.
        if (had)
            RegSetValueExW(m_key, name, 0, REG_SZ, data.data(), (DWORD)data.size());
        else
            RegDeleteValueW(m_key, name);
    }
    HKEY m_key = nullptr;
    DWORD m_type = 0;
    std::vector<BYTE> m_owner, m_organization;
    bool m_hadOwner = false, m_hadOrganization = false;
};

TEST_F(UpdateCheck, NewerVersionAcceptedMailsTheRequest)
{
    // Has to live until the check is over, because the mail body takes owner and organization from
    // the registry. The "&" and "=" in the organization put the link's escaping to the test.
    RegisteredOwnerOverride registered(L"Jane Q Doe", L"Doe & Daughters=Best");
    ASSERT_TRUE(registered.Ok());
    CString owner, organization;
    ReadRegisteredOwner(owner, organization);
    EXPECT_EQ(owner, L"Jane Q Doe");
    EXPECT_EQ(organization, L"Doe & Daughters=Best");

    UseLibrary(LX_UPDATE_STANDIN);
    // The first address gives nothing usable, and the second reports a newer version.
    SetAnswers({ 2, 0 });
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    RunUpdateCheck();
    ASSERT_EQ(BoxTexts().size(), 1u);
    ASSERT_EQ(g_openedLinks.size(), 1u);
    const CString& link = g_openedLinks[0];
    // The part before the body is compared in its escaped form, the body itself after decoding.
    CString start = CString(L"mailto:") + kUpdateRequestAddress + L"?&subject=test_app%20Updates&body=";
    EXPECT_EQ(link.Left(start.GetLength()), start) << link.GetString();
    EXPECT_EQ(Unescape(LinkPart(link, L"body")),
              L"Hello!\n\nI have Lexarion version 1.2.3 and I'd like to update to version 2.1.0.\n\n"
              L"Can you help me?\n\nThank you!\n\nJane Q Doe\nDoe & Daughters=Best\n");
}

TEST_F(UpdateCheck, RequestMailReturnsWhetherTheLinkWasOpened)
{
    m_previousOpener = SetUpdateLinkOpener(RecordLink);
    const int current[3] = { 1, 0, 0 };
    const int newest[3] = { 2, 0, 0 };
    // The same question is answered both ways: No returns false and opens nothing, Yes returns
    // true and opens exactly one link.
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    EXPECT_FALSE(RequestUpdateMail(current, newest));
    EXPECT_TRUE(g_openedLinks.empty());
    LxTest::MessageBoxes().QueueAnswer(IDYES);
    EXPECT_TRUE(RequestUpdateMail(current, newest));
    EXPECT_EQ(g_openedLinks.size(), 1u);
}

}  // namespace
