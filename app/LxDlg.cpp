/*
 * Carries the main window from construction to closing and keeps its settings in the registry
 * profile. The constructor fills the members through ReadProfile, which also copies some values
 * into process-wide globals that other code reads. OnInitDialog then applies a command line, hands
 * the members to the results list and the history fields, builds the bars and menu, and starts a
 * run if the command line asks for one. Closing while idle saves the settings and ends the dialog;
 * closing during a run only raises the stop flags. A counter kept by CRunScope objects decides
 * which of the two happens.
 */
#include "app/LxDlg.h"
#include "app/AppGlobals.h"
#include "app/CommandLineArgs.h"
#include "app/CrashDump.h"
#include "app/LxApplication.h"
#include "app/UpdateCheck.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "files/FilesGlobals.h"
#include "files/FolderUtils.h"
#include "framework/LxApp.h"
#include "resource.h"
#include <cwchar>
#include <shellapi.h>
#include <cstdlib>

// Profile sections. A setting survives a restart only if its reader and its writer use the same
// section and value name, so change both sides together.
static const wchar_t kSettings[] = L"Settings";
static const wchar_t kFlags[] = L"Flags";
static const wchar_t kOptions[] = L"Options";
// The built-in context font, for a string table that lacks it.
static const wchar_t kDefaultContextFont[] = L"-13,400,0,0,0,49,Courier,0,0";

static CString LoadText(unsigned int id, const wchar_t* fallback)
{
    // An entry that exists but is empty counts as missing too, so the result is empty only when
    // the fallback is.
    CString text;
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

static CString WithBackslash(CString path)
{
    // An empty path becomes a lone backslash, which names a drive's root. Callers for whom empty
    // means "not set" must test for that before calling.
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'\\') path += L'\\';
    return path;
}

// The folder of the program's own file, with its backslash.
static CString ProgramFolder()
{
    wchar_t module[MAX_PATH + 1] = {};
    // The zeroed buffer has one element more than the length passed, so even a path cut off at
    // MAX_PATH stays terminated. A failure returns 0, which gives an empty path and then an empty
    // folder.
    const DWORD n = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    CString path(module, n <= MAX_PATH ? (int)n : 0);
    const int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

static bool FileExists(const wchar_t* path)
{
    DWORD attributes = ::GetFileAttributesW(path);
    // A folder of the same name does not count as the file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A colour kept as a decimal text; an empty or missing value keeps the colour.
static void ReadColour(const wchar_t* name, COLORREF& colour)
{
    // A COLORREF holds red in its lowest byte, so the text "255" is 0x0000FF, pure red. Text that
    // does not start with a number converts to 0, which is black, and does not keep the old
    // colour.
    CString text = LxGetApp()->GetProfileString(kOptions, name, L"");
    if (!text.IsEmpty()) colour = (COLORREF)wcstoul(text, nullptr, 10);
}

static void WriteColour(const wchar_t* name, COLORREF colour)
{
    CString text;
    text.Format(L"%lu", (unsigned long)colour);
    LxGetApp()->WriteProfileString(kOptions, name, text);
}

void LoadItemBinaryBlocks(CSearchItem& item)
{
    CWinApp* app = LxGetApp();
    if (!app) return;
    const wchar_t* names[2] = {L"Binary Search", L"Binary Replace"};
    CString* blocks[2] = {&item.m_strBinarySearch, &item.m_strBinaryReplace};
    for (int i = 0; i < 2; ++i) {
        std::vector<unsigned char> data;
        // Fewer than two bytes make no character, so the block keeps what it had. This also means
        // that an empty stored value cannot clear a block.
        if (!app->GetProfileBinary(kFlags, names[i], data) || data.size() < 2) continue;
        std::wstring block(data.size() / 2, L'\0');
        // The low byte comes first: the bytes 34 12 (hex) become the character 0x1234.
        // WriteBinaryBlock writes the same order.
        for (size_t c = 0; c < block.size(); ++c)
            block[c] = (wchar_t)(data[2 * c] | (data[2 * c + 1] << 8));
        *blocks[i] = CString(std::move(block));
    }
}

static void WriteBinaryBlock(const wchar_t* name, const CString& block)
{
    // Two bytes per UTF-16 unit, so characters that a text value could not hold, such as a null,
    // can be stored. An empty block is passed on with size 0.
    std::vector<unsigned char> data((size_t)block.GetLength() * 2);
    for (int c = 0; c < block.GetLength(); ++c) {
        data[2 * c] = (unsigned char)(block[c] & 0xFF);
        data[2 * c + 1] = (unsigned char)(block[c] >> 8);
    }
    LxGetApp()->WriteProfileBinary(kFlags, name, data.data(), (unsigned int)data.size());
}

static CString ReadUserString(const wchar_t* key, const wchar_t* name)
{
    // The first call asks only for the size in bytes, the second fetches the text. A missing
    // value, one of another type or a failure of either call gives an empty string, so callers
    // cannot tell these cases apart.
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return CString();
    // One character more than reported leaves room for a terminator. "C:\" is stored as 8 bytes
    // with its null, so the buffer gets 5 characters and the second call is told 10 bytes.
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    size = (DWORD)(buffer.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, &buffer[0], &size) != ERROR_SUCCESS)
        return CString();
    // The buffer is longer than the text, so it is cut at the first null; otherwise the
    // terminators would become part of the string.
    buffer.resize(wcslen(buffer.c_str()));
    return CString(buffer);
}

CString BuildBinaryEditorCommand(const CString& stored)
{
    if (stored.Find(L'\\') >= 0) return stored;
    static const wchar_t kEditorKey[] = L"Software\\Kestrand Software Inc.\\Kestrand Software Hex Editor\\Flags";
    CString folder = ReadUserString(kEditorKey, L"Install Path 64");
    // This value is asked for only when the first one is empty. If the first names a folder that
    // lacks the program, the bare program name is used and this value is not tried.
    if (folder.IsEmpty()) folder = ReadUserString(kEditorKey, L"Install Path");
    CString program;
    if (!folder.IsEmpty()) {
        program = WithBackslash(folder) + L"Byteward64.exe";
        if (!FileExists(program)) program.Empty();
    }
    if (program.IsEmpty()) program = L"Byteward64.exe";
    // The quotes keep paths with spaces together. A command with the bare program name has no
    // backslash, so even after SaveSettings has stored it, the next start searches for the install
    // folder again. One with a folder has a backslash and is then kept as stored.
    return L"\"" + program + L"\" \"%path%\" /s%start% /l%length%";
}

RECT ParseWindowPosition(const CString& text)
{
    RECT rect = {0, 0, 0, 0};
    if (text.IsEmpty()) return rect;
    LONG* fields[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    const wchar_t* p = text;
    const wchar_t* end = p + text.GetLength();
    // "10,20,810,620" fills left, top, right and bottom in that order. A short text leaves the
    // remaining fields 0. An empty place also reads as 0: in "10,,30" the second conversion
    // consumes nothing, the pointer moves on by one character, and 30 lands in right.
    for (int i = 0; i < 4; ++i) {
        // Stepping over a separator can put p one past the terminator, so this test must come
        // before the next conversion reads from it.
        if (p >= end) break;
        wchar_t* after = nullptr;
        *fields[i] = (LONG)wcstol(p, &after, 10);
        // The next number starts one character after this one: any separator will do.
        p = (after && after > p ? after : p) + 1;
    }
    return rect;
}

void ParseContextFont(const CString& source, LOGFONTW& font)
{
    font = LOGFONTW();
    CString text = source;
    long numbers[6] = {0, 0, 0, 0, 0, 0};
    // Each number is cut off the front of the text together with its comma. From
    // "-13,400,0,0,0,49,Courier,0,0" the loop takes six numbers and leaves "Courier,0,0". Once no
    // comma is left, the remaining numbers stay 0 and the text is kept as the face name, so
    // "Courier" alone is a valid input.
    for (long& number : numbers) {
        int comma = text.Find(L',');
        if (comma < 0) continue;
        number = wcstol(text, nullptr, 10);
        text = text.Mid(comma + 1);
    }
    // Accepts -500 to 0; anything else becomes -13. Negative heights give the character height,
    // and 0 lets the system choose a default.
    font.lfHeight = (numbers[0] < -500 || numbers[0] > 0) ? -13 : numbers[0];
    font.lfWeight = numbers[1];
    font.lfItalic = (BYTE)numbers[2];
    font.lfUnderline = (BYTE)numbers[3];
    font.lfStrikeOut = (BYTE)numbers[4];
    font.lfPitchAndFamily = (BYTE)numbers[5];
    int comma = text.Find(L',');
    CString face = comma < 0 ? text : text.Left(comma);
    // LF_FACESIZE includes the terminator, so a longer face name is cut to 31 characters and
    // terminated by the next line.
    wcsncpy(font.lfFaceName, face.Left(LF_FACESIZE - 1), LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    if (comma < 0) return;
    text = text.Mid(comma + 1);
    comma = text.Find(L',');
    // With two values after the face, the first is the character set and the second the quality. A
    // single value is taken as the quality: "Courier,2" gives quality 2 and leaves the character
    // set 0.
    if (comma >= 0) {
        font.lfCharSet = (BYTE)wcstol(text, nullptr, 10);
        text = text.Mid(comma + 1);
    }
    font.lfQuality = (BYTE)wcstol(text, nullptr, 10);
}

CLxDlg::CLxDlg(CWnd* parent) : CKSDialog(IDD_LX_DIALOG, parent)
{
    // The script holds a pointer to the dialog's own options record, not a copy, so later changes
    // to the record are visible through it.
    m_Script.m_pTemplateOptions = &m_Options;
    ReadProfile();
    // Registered after ReadProfile, so a results list that asks the host finds the settings
    // already loaded.
    SetResultsHost(&m_ResultsHost);
}

void CLxDlg::ReadProfile()
{
    CProfileReadScope bulk;
    CWinApp* app = LxGetApp();
    // Without an application object the members keep the initial values from their declarations.
    if (!app) return;
    auto readInt = [app](const wchar_t* section, const wchar_t* name, int def) {
        return (int)app->GetProfileInt(section, name, def);
    };
    m_strSearch = app->GetProfileString(kSettings, L"Search_string", L"");
    m_strReplace = app->GetProfileString(kSettings, L"Replace_string", L"");
    m_strMask = app->GetProfileString(kSettings, L"Mask", L"");
    m_strPath = app->GetProfileString(kSettings, L"Path", L"");
    m_Item.m_bMatchCase = readInt(kFlags, L"Case_sensitive", m_Item.m_bMatchCase);
    m_Item.m_bWholeWord = readInt(kFlags, L"Whole Word", 0);
    m_Item.m_bRegExpr = readInt(kFlags, L"Regular Expression", 0);
    m_Item.m_bIgnoreWhitespace = readInt(kFlags, L"Ignore Whitespace", 0);
    m_Item.m_strWhitespaceMask = app->GetProfileString(kFlags, L"Ignore Whitespace Mask", m_Item.m_strWhitespaceMask);
    m_Item.m_bHtmlMode = readInt(kFlags, L"HTML Mode", 0);
    m_bNoReplace = readInt(kFlags, L"No Replace", 0);
    m_strZipFileMask = app->GetProfileString(kFlags, L"ZIP File Mask", L"");
    m_nMaxDisplayChars = CSearchOptions::ClampMaxDisplayChars(readInt(kFlags, L"Max Display Chars", 512));
    m_bCopyHeaderInfo = readInt(kFlags, L"Copy Header Info", 0);
    m_bQuietMode = readInt(kFlags, L"Quiet Mode", 0);
    m_bFlatToolbar = readInt(kFlags, L"Flat Toolbar", 1);
    m_bAutoFillCombos = readInt(kFlags, L"Auto Fill Combos", 1);
    m_nClearFlags = readInt(kFlags, L"Clear Flags", 0);
    m_strXmlExtensions = app->GetProfileString(kFlags, L"XML Extensions", L".xml");
    m_strBinaryEditor = BuildBinaryEditorCommand(app->GetProfileString(kFlags, L"Binary Editor", L""));

    m_rcWindow = ParseWindowPosition(app->GetProfileString(kOptions, L"Window Position", L""));
    ReadColour(L"String Color", m_crStringColor);
    ReadColour(L"Selected Found Color", m_crSelectedFoundColor);
    m_nMaxItemsSaved = readInt(kOptions, L"Max Items Saved", 5);
    ReadColour(L"File Color", m_crFileColor);
    m_nNumDetailEntries = readInt(kOptions, L"Num Detail Entries", 5);
    m_strDefaultViewer = app->GetProfileString(kOptions, L"Default Viewer", L"");
    // With no stored viewer, the default is built from the Windows folder, for example
    // C:\Windows\NOTEPAD.EXE. GetWindowsDirectoryW returns the size it needs when the buffer is
    // too small, so a count of MAX_PATH or more is not used as a length.
    if (m_strDefaultViewer.IsEmpty()) {
        wchar_t windows[MAX_PATH] = {};
        UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
        CString folder(windows, n < MAX_PATH ? (int)n : 0);
        m_strDefaultViewer = WithBackslash(folder) + LoadText(IDS_DEFAULT_VIEWER_NAME, L"NOTEPAD.EXE");
    }
    m_Script.m_strFile = app->GetProfileString(kOptions, L"Last Script File", L"");
    m_bSearchZips = readInt(kOptions, L"Search Zips", 1);
    m_bCacheFileList = readInt(kOptions, L"Cache File List", 0);
    m_strFavoritesPath = app->GetProfileString(kOptions, L"Favorites Path", L"");
    if (m_strFavoritesPath.IsEmpty()) {
        CString work;
        GetWorkFolder(work);
        m_strFavoritesPath = WithBackslash(work) + L"Favorites";
    }
    // The closing backslash is required because GetFavoritesPattern appends "*.lxs" directly to
    // this path.
    m_strFavoritesPath = WithBackslash(m_strFavoritesPath);
    g_CodePage = readInt(kSettings, L"ASCII Code Page", 0);
    m_bShowTree = readInt(kFlags, L"Show Tree", 1);
    m_bLoadTreeClosed = readInt(kFlags, L"Load Tree Closed", 0);
    m_bScrollResults = readInt(kFlags, L"Scroll Results", 0);
    // This setting has no member of its own: the global is the only holder, and SaveSettings
    // writes it back from there.
    g_TabsToSpaces = (short)readInt(kOptions, L"View Context Tabs to Spaces", 4);
    m_nDoubleClickOption = readInt(kFlags, L"Double Click Option", 0);
    m_bShowHitsOnOneLine = readInt(kFlags, L"Show Hits on one line", 0);
    m_bOneInstance = readInt(kFlags, L"One Instance", 0);
    LoadContextFont(L"Context Font", m_lfContextFont);

    // Must come before the lines below, which take the corrections list, the unzip folder, the hit
    // formats and the regular-expression limit from the options record.
    m_Options.ParseText(nullptr);
    // A code page this system cannot convert with reads as the system's ANSI page, and a
    // run without a window names the correction with the options' own.
    g_CodePage = CheckCodePage(g_CodePage, &m_Options.m_Corrections);
    LoadItemBinaryBlocks(m_Item);

    // A pointer into the record, so a changed folder is seen at once. The destructor clears it
    // because it would otherwise outlive the record.
    g_pUnzipDir = &m_Options.m_strUnzipDir;
    m_ResultsList.SetFormats(m_Options.m_strBeforeHit, m_Options.m_strAfterHit, m_Options.m_strLinePrefix,
                             m_Options.m_strBinaryPrefix);
    // These globals are copies. Changing the members later does not reach them until they are
    // assigned again.
    g_MaxRegExpr = m_Options.m_nMaxRegExpr;
    g_ContextFont = m_lfContextFont;
    g_NumDetailEntries = (short)m_nNumDetailEntries;
    m_nActiveRunCommand = 0;
}

CLxDlg::~CLxDlg()
{
    // Unregisters only this dialog's host; one that another object has registered since stays in
    // place.
    if (GetResultsHost() == &m_ResultsHost) SetResultsHost(nullptr);
    delete[] m_pPairIndex;
    m_pPairIndex = nullptr;
    delete m_pCommandLine;
    m_pCommandLine = nullptr;
    delete m_pProfileOptions;
    m_pProfileOptions = nullptr;
    // The options record dies with the dialog: nobody may read its unzip folder later.
    if (g_pUnzipDir == &m_Options.m_strUnzipDir) g_pUnzipDir = nullptr;
    // The handle is dropped only when its window is gone, so a main window that still exists is
    // left alone.
    if (CWinApp* app = LxGetApp())
        if (app->m_hMainWnd && !::IsWindow(app->m_hMainWnd)) app->m_hMainWnd = nullptr;
}

void CLxDlg::LoadContextFont(const wchar_t* valueName, LOGFONTW& font)
{
    CString text = LxGetApp() ? LxGetApp()->GetProfileString(kOptions, valueName, L"") : CString();
    if (text.IsEmpty()) text = LoadText(IDS_DEFAULT_CONTEXT_FONT, kDefaultContextFont);
    ParseContextFont(text, font);
}

void CLxDlg::SaveWindowPosition()
{
    if (!m_hWnd) return;
    RECT rect;
    // On failure neither m_rcWindow nor the stored text changes. The order written here, left,
    // top, right, bottom, is the one ParseWindowPosition reads.
    if (!::GetWindowRect(m_hWnd, &rect)) return;
    m_rcWindow = rect;
    CString text;
    text.Format(L"%d,%d,%d,%d", (int)rect.left, (int)rect.top, (int)rect.right, (int)rect.bottom);
    LxGetApp()->WriteProfileString(kOptions, L"Window Position", text);
}

void CLxDlg::SaveSettings()
{
    CWinApp* app = LxGetApp();
    if (!app) return;
    // Field validation is off while the fields are taken and the settings written. Any way out
    // after this point must set it back to 1.
    m_bValidateFields = 0;
    // A batch run has no fields to take, so the members are written as they stand. With a window,
    // a failed UpdateData leaves before the first write, so the profile is not half updated.
    if (!m_bBatch && !UpdateData(TRUE)) {
        m_bValidateFields = 1;
        return;
    }
    struct History {
        int bit;
        CKsComboBox* field;
        const wchar_t* name;
        const CString* value;
    } histories[4] = {
        {1, &m_cbSearch, L"Search_string", &m_strSearch},
        {2, &m_cbReplace, L"Replace_string", &m_strReplace},
        {8, &m_cbMask, L"Mask", &m_strMask},
        {4, &m_cbPath, L"Path", &m_strPath},
    };
    // The bits of m_nClearFlags choose the lists to forget: 5 is 1 + 4, which clears the search
    // and path histories and saves the other two. For a cleared field the current text is not
    // written either. Note that the mask has bit 8 and the path bit 4, out of step with the
    // table's order.
    for (const History& h : histories) {
        if (m_nClearFlags & h.bit) {
            h.field->ClearHistory(nullptr, nullptr);
        } else {
            app->WriteProfileString(kSettings, h.name, *h.value);
            h.field->SaveHistory(nullptr, nullptr, 0);
        }
    }
    app->WriteProfileInt(kFlags, L"Case_sensitive", m_Item.m_bMatchCase);
    app->WriteProfileInt(kFlags, L"Whole Word", m_Item.m_bWholeWord);
    app->WriteProfileInt(kFlags, L"Regular Expression", m_Item.m_bRegExpr);
    app->WriteProfileInt(kFlags, L"Ignore Whitespace", m_Item.m_bIgnoreWhitespace);
    app->WriteProfileString(kFlags, L"Ignore Whitespace Mask", m_Item.m_strWhitespaceMask);
    app->WriteProfileInt(kFlags, L"HTML Mode", m_Item.m_bHtmlMode);
    app->WriteProfileInt(kFlags, L"Auto Fill Combos", m_bAutoFillCombos);
    app->WriteProfileInt(kFlags, L"Show Tree", m_bShowTree);
    app->WriteProfileInt(kFlags, L"Load Tree Closed", m_bLoadTreeClosed);
    app->WriteProfileInt(kFlags, L"Quiet Mode", m_bQuietMode);
    app->WriteProfileInt(kFlags, L"Scroll Results", m_bScrollResults);
    app->WriteProfileInt(kFlags, L"Double Click Option", m_nDoubleClickOption);
    app->WriteProfileInt(kFlags, L"Show Hits on one line", m_bShowHitsOnOneLine);
    app->WriteProfileInt(kFlags, L"Copy Header Info", m_bCopyHeaderInfo);
    app->WriteProfileInt(kFlags, L"Clear Flags", m_nClearFlags);
    app->WriteProfileString(kFlags, L"XML Extensions", m_strXmlExtensions);
    // A minimised or maximised window does not have its normal rectangle, so the position stored
    // earlier is kept.
    if (m_hWnd && !::IsIconic(m_hWnd) && !::IsZoomed(m_hWnd))
        SaveWindowPosition();
    WriteColour(L"String Color", m_crStringColor);
    app->WriteProfileInt(kOptions, L"Max Items Saved", m_nMaxItemsSaved);
    WriteColour(L"File Color", m_crFileColor);
    WriteColour(L"Selected Found Color", m_crSelectedFoundColor);
    app->WriteProfileInt(kOptions, L"Num Detail Entries", m_nNumDetailEntries);
    app->WriteProfileString(kOptions, L"Default Viewer", m_strDefaultViewer);
    app->WriteProfileString(kFlags, L"Binary Editor", m_strBinaryEditor);
    app->WriteProfileString(kOptions, L"Last Script File", m_Script.m_strFile);
    app->WriteProfileInt(kOptions, L"Search Zips", m_bSearchZips);
    app->WriteProfileInt(kOptions, L"Cache File List", m_bCacheFileList);
    app->WriteProfileString(kOptions, L"Favorites Path", m_strFavoritesPath);
    app->WriteProfileInt(kOptions, L"View Context Tabs to Spaces", g_TabsToSpaces);
    CString font;
    // The field order must match ParseContextFont: six numbers, the face name, then character set
    // and quality. Both trailing values are needed, since one alone would be read back as the
    // quality.
    font.Format(L"%d,%d,%d,%d,%d,%d,%s,%d,%d", (int)m_lfContextFont.lfHeight, (int)m_lfContextFont.lfWeight,
                (int)m_lfContextFont.lfItalic, (int)m_lfContextFont.lfUnderline, (int)m_lfContextFont.lfStrikeOut,
                (int)m_lfContextFont.lfPitchAndFamily, m_lfContextFont.lfFaceName, (int)m_lfContextFont.lfCharSet,
                (int)m_lfContextFont.lfQuality);
    app->WriteProfileString(kOptions, L"Context Font", font);
    if (m_pProfileOptions) {
        // The command line's values (o, b, n, a script's options) were for its run only.
        m_pProfileOptions->Save();
    } else {
        m_Options.Save();
    }
    WriteBinaryBlock(L"Binary Search", m_Item.m_strBinarySearch);
    WriteBinaryBlock(L"Binary Replace", m_Item.m_strBinaryReplace);
    m_bValidateFields = 1;
}


BOOL CLxDlg::OnInitDialog()
{
    // The start-up has applied the process's command line already when it kept the
    // record for the window: applied twice, a script's options would win over o and b.
    if (!m_pCommandLine)
        m_pCommandLine = ProcessCommandLine(CString(), m_pszInitCommandLine ? CString(m_pszInitCommandLine)
                                                                            : GetCommandLineArguments());
    CKSDialog::OnInitDialog();
    // The program's other windows are owned by this one.
    if (CWinApp* app = LxGetApp())
        if (!app->m_hMainWnd || !::IsWindow(app->m_hMainWnd)) app->m_hMainWnd = m_hWnd;

    // The list works on its own copies of these settings, so the members' values must be handed
    // over here and again whenever they change.
    m_ResultsList.m_clrFound = m_crStringColor;
    m_ResultsList.m_clrSelectedHit = m_crSelectedFoundColor;
    m_ResultsList.m_clrFileHeader = m_crFileColor;
    if (m_ResultsList.m_hWnd) ::InvalidateRect(m_ResultsList.m_hWnd, nullptr, TRUE);
    m_ResultsList.m_bTreeMode = m_bShowTree;
    m_ResultsList.m_bStartCollapsed = m_bLoadTreeClosed;
    m_ResultsList.m_bShowFileInfo = m_Options.m_bShowFileDateSize;
    m_ResultsList.m_bAutoScroll = m_bScrollResults;

    HINSTANCE module = ::GetModuleHandleW(nullptr);
    // LR_SHARED leaves the icons to the system, so they must not be destroyed by this code. Each
    // size is loaded for itself because the large and small icons are shown in different places.
    HICON large = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDI_LX_WINDOW), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED);
    HICON small = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDI_LX_WINDOW), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    if (large) SendMessage(WM_SETICON, ICON_BIG, (LPARAM)large);
    if (small) SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)small);

    // ReadProfile has set the formats once already, but the command line may have changed the
    // options since then.
    m_ResultsList.SetFormats(m_Options.m_strBeforeHit, m_Options.m_strAfterHit, m_Options.m_strLinePrefix,
                             m_Options.m_strBinaryPrefix);

    CKsComboBox* fields[4] = {&m_cbSearch, &m_cbReplace, &m_cbMask, &m_cbPath};
    // The limit and fill options are set before InitHistories loads the lists they apply to.
    for (CKsComboBox* field : fields) field->SetHistoryOptions(m_nMaxItemsSaved, m_bAutoFillCombos, 1, 1, 0);
    InitHistories();

    PlaceWindow();
    CreateStatusBar();
    // Without a toolbar the initialisation ends here, before the menu, which takes its images from
    // it, and before any command-line run is started.
    if (!CreateToolBar()) return -1;
    MakeRoomForBars();
    LayoutControls();

    // Probed only here, for the menu's sake: a windowless run loads no outside library.
    m_bUpdateLibraryPresent = IsUpdateLibraryPresent() ? 1 : 0;
    if (m_Menu.LoadMenu(IDR_MAIN_MENU)) {
        ::SetMenu(m_hWnd, m_Menu.m_hMenu);
        m_Menu.SetImagesFromToolBar(&m_ToolBar, IDR_MAIN_TOOLBAR);
    }
    ::DragAcceptFiles(m_hWnd, TRUE);
    // Tells several running instances apart: number 2 turns the title "Name" into "Name:2".
    // Instance 0 keeps the plain title.
    if (g_InstanceNumber != 0) {
        CString title;
        title.Format(L"%s:%d", (const wchar_t*)GetWindowText(), (int)g_InstanceNumber);
        SetWindowText(title);
    }
    InstallCrashHandler(1);
    // Must follow InitHistories, which still reads the command-line record; StartCommandLineRun
    // deletes that record.
    if (m_pCommandLine) StartCommandLineRun();
    // UpdateScriptInUse decides from m_strSearch, so the member has to match what the field shows
    // by now.
    m_strSearch = m_cbSearch.GetWindowText();
    UpdateScriptInUse();
    if (m_bScriptInUse) {
        m_Script.LoadScript(&m_Item, m_Script.m_strFile);
        UpdateFilterPane();
    }
    InitCommands();
    return TRUE;
}

void CLxDlg::InitHistories()
{
    const CCommandLineArgs* record = m_pCommandLine;
    // An s switch with an empty value keeps its empty search: the run then lists files.
    const bool emptySearchSwitch = record && record->m_Flags[CCommandLineArgs::FlagS] &&
                                   !record->m_Flags[CCommandLineArgs::FlagR] &&
                                   !record->m_Flags[CCommandLineArgs::FlagT] && m_Item.m_strSearch.IsEmpty();
    m_cbSearch.LoadHistory(kSettings, L"Search_string", &m_Item.m_strSearch, 0);
    // LoadHistory is given the item's text and may fill it from the stored list, so the empty text
    // is restored here. The condition was worked out before the load for the same reason.
    if (emptySearchSwitch) m_Item.m_strSearch.Empty();
    // The first-start text appears only with an empty history and no command line; otherwise a
    // command-line run could search for the placeholder. The mask and path follow the same rule,
    // while the replace field gets no default.
    if (m_cbSearch.GetCount() == 0 && !record) {
        m_Item.m_strSearch = LoadText(IDS_DEFAULT_SEARCH_TEXT, L"Search");
        m_cbSearch.SetWindowText(m_Item.m_strSearch);
    }
    m_cbReplace.LoadHistory(kSettings, L"Replace_string", &m_Item.m_strReplace, 0);
    m_cbMask.LoadHistory(kSettings, L"Mask", &m_strMask, 0);
    if (m_cbMask.GetCount() == 0 && !record) {
        m_strMask = LoadText(IDS_DEFAULT_MASK_TEXT, L"*.txt;*.hlp");
        m_cbMask.SetWindowText(m_strMask);
    }
    m_cbPath.LoadHistory(kSettings, L"Path", &m_strPath, 0);
    if (m_cbPath.GetCount() == 0 && !record) {
        // The cast gives null when there is no application object or it is of another type; the
        // folder is then worked out from the program's own file name.
        CLxApp* lx = dynamic_cast<CLxApp*>(LxGetApp());
        m_cbPath.SetWindowText(lx ? lx->m_strProgramFolder : ProgramFolder());
    }
}

void CLxDlg::RequestStop()
{
    // Only flags are set; the run has to notice them and unwind by itself. m_nRunsActive is not
    // touched, so IsRunInProgress stays true until the run's CRunScope is destroyed.
    m_bStopped = 1;
    g_bStopExtraction = 1;
    m_nActiveRunCommand = 0;
    OnIdleUpdateCmdUI();
}

CLxDlg::CRunScope::CRunScope(CLxDlg& dlg) : m_Dlg(dlg)
{
    // A counter rather than a flag, because runs can nest: an inner run takes it from 1 to 2 and
    // back to 1, and the outer one still counts as in progress.
    ++m_Dlg.m_nRunsActive;
    m_Dlg.OnIdleUpdateCmdUI();
}

CLxDlg::CRunScope::~CRunScope()
{
    // Being in a destructor, the decrement also happens when the run leaves early or by an
    // exception, so the window cannot stay locked in the running state.
    --m_Dlg.m_nRunsActive;
    m_Dlg.OnIdleUpdateCmdUI();
}

void CLxDlg::OnCancel()
{
    // The base class is deliberately not called, so Esc does nothing while idle.
    if (IsRunInProgress()) RequestStop();
}

void CLxDlg::OnClose()
{
    // Under a run (also one already asked to stop) the window stays: closing it then
    // would save settings and destroy what the run is still using.
    if (IsRunInProgress()) {
        RequestStop();
        return;
    }
    // Saving comes first because it reads the fields and the window rectangle, which need the
    // window. The dialog ends even if the fields could not be taken and nothing was written.
    SaveSettings();
    EndDialog(IDCANCEL);
}

BOOL CLxDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Handled before the other routes, so closing always passes through the run check in OnClose.
    // Messages not taken here go to OnCommandsMessage and then to the base class.
    if (msg == WM_CLOSE) {
        OnClose();
        result = 0;
        return TRUE;
    }
    // The window's initialisation, layout and hand-over messages.
    switch (msg) {
    case WM_COPYDATA:
        result = OnCopyData((HWND)wParam, (const COPYDATASTRUCT*)lParam);
        return TRUE;
    case WM_SIZE:
        // A minimised window has no useful client area to lay out; the arrangement is kept until
        // the next real size arrives.
        if (wParam != SIZE_MINIMIZED) LayoutControls();
        result = 0;
        return TRUE;
    default:
        break;
    }
    if (OnCommandsMessage(msg, wParam, lParam, result)) return TRUE;
    return CKSDialog::OnMessage(msg, wParam, lParam, result);
}
