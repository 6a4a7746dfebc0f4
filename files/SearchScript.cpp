// The script object and the LX script file writer. The reader is in ScriptReader.cpp.
#include "files/SearchScript.h"
#include "files/PathMaskSplit.h"
#include "files/FolderUtils.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "engine/TextHelpers.h"
#include "framework/Framework.h"
#include "resources/resource.h"
#include <windows.h>

namespace {

// ReadScriptFile compares a file's start with this text, letter case aside. A file that has it is
// kept as a script even when it holds no items, where LoadScript would otherwise import its lines
// as search and replace texts.
const wchar_t kHeaderLine[] = L"[Script for Lexarion]\r\n";
const wchar_t kEndMarkerLine[] = L"[End of Lexarion Script]\r\n";
const wchar_t kLineBreak[] = L"\r\n";

CString BinaryMarker()
{
    // Must give the same text that TakeSearchBlock and TakeReplaceBlock put into an item:
    // WriteItem and FindHeaderLikeText compare with it to tell a binary block from plain text.
    CString marker;
    if (!marker.LoadString(IDS_BINARY_MODE)) marker = L"Binary mode -->>";
    return marker;
}

// A header comment shares its line with the header: a line break in it would start the
// block's text early and put the rest of the comment into the search or replace text.
CString OneLine(const CString& comment)
{
    CString s = comment;
    // Each character is replaced singly, so "a\r\nb" becomes "a", two blanks and "b".
    s.Replace(L'\r', L' ');
    s.Replace(L'\n', L' ');
    return s;
}

bool FitsEncoding(const CString& text, TextEncoding encoding)
{
    // Tests by a round trip: a character that the encoding replaces with a substitute comes back
    // different, so the comparison fails.
    CByteString bytes;
    WideToNarrow(text, bytes, encoding);
    CString back;
    NarrowToWide(bytes, back, encoding);
    return back == text;
}

// A new, empty file beside the target, whose name no other file has. Raises the error that
// creating the target itself would give (a missing folder, no access) with the target's name.
CString CreateTempBeside(const CString& target)
{
    // The counter goes up with each attempt, failed ones included, so a name that is taken is not
    // tried again. For "job.txt", process 0x1a2c and counter 1 the name is "job.txt.~1a2c1.tmp".
    static unsigned int s_counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString temp;
        temp.Format(L"%s.~%lx%x.tmp", target.GetString(), GetCurrentProcessId(), ++s_counter);
        // CREATE_NEW makes the test for an existing file and the creation one step, so two
        // processes cannot both get the same name. The handle is closed at once because SaveScript
        // opens the file again by name.
        HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return temp;
        }
        DWORD err = GetLastError();
        // A name collision is the one error worth another attempt. Anything else would fail again
        // under the next name and is raised at once.
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
            CFileException::ThrowOsError((long)err, target);
    }
    CFileException::Throw(CFileException::genericException, -1, target);
}

}  // namespace

// An override of 2 means that no subfolder setting is imposed. Null options with m_bNoOwnOptions
// at 0 let GetOptions create them on first use.
CSearchScript::CSearchScript()
    : m_pOptions(nullptr), m_bNoOwnOptions(0), m_pTemplateOptions(nullptr), m_nSubdirOverride(2),
      m_pTemplateItem(nullptr), m_bSubdirOptionOnly(0), m_nLoopCount(1), m_nEncoding(TE_UTF8)
{
}

CSearchScript::~CSearchScript()
{
    ReleaseOptions();
    for (CSearchItem* item : m_Items) delete item;
}

// Leaves the script without options: with the flag at 1, GetOptions returns null until a caller
// sets the flag back to 0, as ParseScriptPreamble does. The subfolder override is reset too, so a
// caller that wants to keep one must set it afterwards. The loop count stays.
void CSearchScript::ReleaseOptions()
{
    if (!m_bNoOwnOptions) delete m_pOptions;
    m_pOptions = nullptr;
    m_bNoOwnOptions = 1;
    m_nSubdirOverride = 2;
}

void CSearchScript::CopyFrom(const CSearchScript& other)
{
    // Copying onto itself would delete the items before they are read.
    if (&other == this) return;
    RemoveAllItems();
    for (const CSearchItem* item : other.m_Items) m_Items.Add(new CSearchItem(*item));
    m_PathMasks.Copy(other.m_PathMasks);
    // Must come after RemoveAllItems, which empties the file name.
    m_strFile = other.m_strFile;
    m_strExpression = other.m_strExpression;
    m_strComment = other.m_strComment;
    m_ChainedScripts.Copy(other.m_ChainedScripts);

    ReleaseOptions();
    if (other.m_pOptions) m_pOptions = new CSearchOptions(*other.m_pOptions);
    // A copied options object belongs to this script, whatever the flag was in the other one.
    // Without an object the flag is taken over, so that GetOptions creates options here exactly
    // when it would there.
    m_bNoOwnOptions = m_pOptions ? 0 : other.m_bNoOwnOptions;
    m_nSubdirOverride = other.m_nSubdirOverride;
    m_bSubdirOptionOnly = other.m_bSubdirOptionOnly;
    m_nLoopCount = other.m_nLoopCount;
    m_nEncoding = other.m_nEncoding;
    // The two template pointers are shared with the other script; the destructor deletes neither.
    m_pTemplateOptions = other.m_pTemplateOptions;
    m_pTemplateItem = other.m_pTemplateItem;
}

// Also forgets the file name, which is why LoadScript works on its own copy of the name and sets
// m_strFile after this call. Pairs, expression and options are left alone.
void CSearchScript::RemoveAllItems()
{
    m_strFile.Empty();
    for (CSearchItem* item : m_Items) delete item;
    m_Items.RemoveAll();
}

// An item that has just a replace text does not count. LoadScript and SaveScript both use this,
// together with the pairs, to decide whether a script is empty.
bool CSearchScript::HasSearchText() const
{
    for (const CSearchItem* item : m_Items)
        if (!item->m_strBinarySearch.IsEmpty() || !item->m_strSearch.IsEmpty()) return true;
    return false;
}

CSearchOptions* CSearchScript::GetOptions()
{
    // Options are created late, from the template, and then stay with the script. Null is a normal
    // result and means that the script has none of its own.
    if (!m_pOptions && !m_bNoOwnOptions) m_pOptions = new CSearchOptions(m_pTemplateOptions);
    if (!m_pOptions) return nullptr;
    // The override and the loop count are written into the object on every call, so they win over
    // values set directly in it.
    if (m_nSubdirOverride != 2) m_pOptions->m_bSearchSubdirs = m_nSubdirOverride;
    m_pOptions->m_nScriptLoop = m_nLoopCount;
    return m_pOptions;
}

void CSearchScript::BuildDefaultExpression(CString& out) const
{
    // With no items the output is left as it was. Three items give "E1 OR E2 OR E3".
    if (m_Items.IsEmpty()) return;
    out = L"E1";
    for (int n = 2; n <= m_Items.GetSize(); ++n) out.AppendFormat(L" OR E%ld", (long)n);
}

// An expression that just joins all items with OR says no more than an empty one. It depends on
// the number of items, so CheckExpression calls this once the items have been read.
void CSearchScript::DropDefaultExpression()
{
    CString def;
    BuildDefaultExpression(def);
    if (m_strExpression == def) m_strExpression.Empty();
}

void CSearchScript::WriteScriptText(CFile& file, const CString& text)
{
    CByteString bytes;
    WideToNarrow(text, bytes, m_nEncoding == TE_UTF8 ? TE_UTF8 : TE_ANSI);
    WriteNarrowText(file, bytes.GetData());
}

// Whether every text the file would hold survives the encoding.
bool CSearchScript::TextsFitEncoding(TextEncoding encoding)
{
    // Collects the texts first and tests them afterwards; the first one that does not survive
    // decides. Both the plain and the binary text of an item are tested, though WriteItem writes
    // one of the two.
    CStringArray texts;
    texts.Add(m_strComment);
    texts.Add(m_strExpression);
    // With m_bSubdirOptionOnly the file gets a single line of plain ASCII instead of the options
    // text, so there is nothing to test.
    if (!m_bSubdirOptionOnly)
        if (CSearchOptions* options = GetOptions()) texts.Add(options->BuildOptionsText());
    for (const CSearchItem* item : m_Items) {
        texts.Add(item->m_strSearch);
        texts.Add(item->m_strBinarySearch);
        texts.Add(item->m_strReplace);
        texts.Add(item->m_strBinaryReplace);
        texts.Add(item->m_strSearchComment);
        texts.Add(item->m_strReplaceComment);
    }
    for (const CString& s : m_PathMasks) texts.Add(s);
    for (const CString& s : m_ChainedScripts) texts.Add(s);
    for (const CString& s : texts)
        if (!FitsEncoding(s, encoding)) return false;
    return true;
}

void CSearchScript::WriteItem(CFile& file, CSearchItem& item, const CString& marker)
{
    // The marker standing in the plain text field is what says that the real text is in the binary
    // field.
    bool binarySearch = item.m_strSearch == marker;
    CString letters;
    if (binarySearch) letters += L'b';
    // The letter "i" stands for the flag being off: ParseSectionSwitches clears m_bMatchCase when
    // it reads it.
    if (!item.m_bMatchCase) letters += L'i';
    if (item.m_bRegExpr) letters += L'x';
    if (item.m_bWholeWord) letters += L'w';
    if (item.m_bIgnoreWhitespace) letters += L'h';
    if (item.m_bHtmlMode) letters += L't';
    if (item.m_bDisabled) letters += L'g';

    CString header = L"[Search";
    // A regular expression that ignores case and has repeat count 3 gives "[Search /ix /r3]". With
    // the count alone it is "[Search / /r3]", which reads back the same because the reader passes
    // over blanks and slashes. The blank after "[Search" is one of the characters that make it a
    // header.
    if (!letters.IsEmpty() || item.m_nRepeatCount != 1) {
        header += L" /";
        header += letters;
        if (item.m_nRepeatCount != 1) header.AppendFormat(L" /r%d", item.m_nRepeatCount);
    }
    header += L"]";
    header += OneLine(item.m_strSearchComment);
    header += kLineBreak;
    WriteScriptText(file, header);

    if (binarySearch) {
        // The prepared modes are written as their short blocks, which read back in any
        // language of the program.
        if (item.m_bAppend) item.m_strBinarySearch = g_szAppendBlock;
        else if (item.m_bPrepend) item.m_strBinarySearch = g_szPrependBlock;
        WriteScriptText(file, item.m_strBinarySearch);
    } else {
        WriteScriptText(file, item.m_strSearch);
    }
    // The reader takes exactly one line break off a block before the next header. A text "a\r\n"
    // is therefore written with two breaks and comes back with its own one intact.
    WriteScriptText(file, kLineBreak);

    bool binaryReplace = item.m_strReplace == marker;
    // Apart from "b" the switches stand in the search header, which the reader applies to the same
    // item.
    header = binaryReplace ? L"[Replace /b]" : L"[Replace]";
    header += OneLine(item.m_strReplaceComment);
    header += kLineBreak;
    WriteScriptText(file, header);
    WriteScriptText(file, binaryReplace ? item.m_strBinaryReplace : item.m_strReplace);
    WriteScriptText(file, kLineBreak);
}

void CSearchScript::WritePair(CFile& file, const CString& path, const CString& mask)
{
    // The ";" can go only where reading the joined line gives the same pair back.
    CString joined = path + mask, splitMask;
    // SplitPathMask changes its first argument, so both parts can be compared with the original
    // pair. A path "C:\src" without a final backslash is not joinable and gives "C:\src;*.cpp".
    SplitPathMask(joined, splitMask);
    bool joinable = joined == path && splitMask == mask && !path.IsEmpty() &&
                    path[path.GetLength() - 1] == L'\\';
    CString line = L"[Path]\r\n";
    line += path;
    if (!joinable) line += L';';
    line += mask;
    line += kLineBreak;
    WriteScriptText(file, line);
}

// The order of the sections is part of the format: ParseScriptPreamble looks for the comment, then
// the expression, then the options, and does not go back. Items, pairs and the end marker follow.
void CSearchScript::WriteScriptFile(CFile& file)
{
    // The byte-order mark is how ReadScriptFile recognises UTF-8; without it the file would be
    // decoded as ANSI.
    if (m_nEncoding == TE_UTF8) file.Write("\xEF\xBB\xBF", 3);
    WriteScriptText(file, kHeaderLine);
    if (!m_strComment.IsEmpty()) {
        WriteScriptText(file, m_strComment);
        WriteScriptText(file, kLineBreak);
    }
    if (!m_strExpression.IsEmpty()) {
        WriteScriptText(file, L"[Expression]\r\n");
        WriteScriptText(file, m_strExpression);
        WriteScriptText(file, kLineBreak);
    }
    CSearchOptions* options = GetOptions();
    if (options || m_bSubdirOptionOnly) {
        WriteScriptText(file, L"[Options]\r\n");
        if (m_bSubdirOptionOnly) {
            int subdirs;
            // GetOptions has already put an override into an existing object. Without one the
            // override itself counts, and failing that the value that fresh options from the
            // template would have.
            if (options) subdirs = options->m_bSearchSubdirs;
            else if (m_nSubdirOverride != 2) subdirs = m_nSubdirOverride;
            else subdirs = CSearchOptions(m_pTemplateOptions).m_bSearchSubdirs;
            CString line;
            line.Format(L"Search_subdir=%d\r\n", subdirs);
            WriteScriptText(file, line);
        } else {
            // Here the options cannot be null: the outer condition was met and m_bSubdirOptionOnly
            // is off.
            options->Save(&file, m_nEncoding);
        }
    }
    CString marker = BinaryMarker();
    for (CSearchItem* item : m_Items) WriteItem(file, *item, marker);
    // Paths and masks alternate in the array; a last entry without a partner is not written.
    for (int i = 0; i + 1 < m_PathMasks.GetSize(); i += 2) WritePair(file, m_PathMasks[i], m_PathMasks[i + 1]);
    // Also ends the last block. The reader drops an item whose block no header follows, so the
    // marker is needed even when no script names come after it.
    WriteScriptText(file, kEndMarkerLine);
    for (const CString& name : m_ChainedScripts) {
        WriteScriptText(file, name);
        WriteScriptText(file, kLineBreak);
    }
}

namespace {

// The header a block's text would hold for the reader: a "[" at the text's start or after
// anything but a backslash, starting a keyword the reader ends a block at.
bool FindHeaderIn(const CString& text, CString& header)
{
    // Must match the keywords of IsSectionHeader in the reader; "[Search" is handled apart because
    // of the character it needs after it.
    static const wchar_t* const kKeywords[] = {L"[Replace", L"[Path", L"[Options]", L"[Expression]",
                                               L"[End of Lexarion Script]"};
    const int n = text.GetLength();
    for (int i = text.Find(L'['); i >= 0; i = text.Find(L'[', i + 1)) {
        if (i > 0 && text[i - 1] == L'\\') continue;
        const CString rest = text.Mid(i);
        auto startsWith = [&](const wchar_t* keyword) {
            const int k = (int)wcslen(keyword);
            return rest.GetLength() >= k && _wcsnicmp(rest.GetString(), keyword, (size_t)k) == 0;
        };
        // "[Search it" counts and "[Searching" does not. A text that ends in "[Search" is no
        // header either, since the file has a line break after it.
        if (startsWith(L"[Search") && i + 7 < n && (text[i + 7] == L' ' || text[i + 7] == L']' || text[i + 7] == L'/')) {
            header = L"[Search";
            return true;
        }
        for (const wchar_t* keyword : kKeywords) {
            if (startsWith(keyword)) {
                // Gives the keyword as listed, not as typed: "[replace" in a text is reported as
                // "[Replace".
                header = keyword;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Stops at the first find, the comment before the items, and fills the message with a question for
// the user. It changes nothing in the script, and the message stays as it was when the result is
// false.
bool CSearchScript::FindHeaderLikeText(CString& message) const
{
    CString header;
    if (FindHeaderIn(m_strComment, header)) {
        message.Format(L"The script's comment holds \"%s\", which a script file reads as the start of a "
                       L"section: the saved script would read back as another one.\n\nSave it anyway?",
                       header.GetString());
        return true;
    }
    const CString marker = BinaryMarker();
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        const CSearchItem& item = *m_Items[i];
        // The same choice as in WriteItem, so that the text examined is the one that would be
        // written.
        const bool binarySearch = item.m_strSearch == marker;
        const bool binaryReplace = item.m_strReplace == marker;
        const struct {
            // A reference, so a long text is not copied just to be searched.
            const CString& text;
            const wchar_t* what;
        } fields[] = {
            {binarySearch ? item.m_strBinarySearch : item.m_strSearch, binarySearch ? L"binary search block" : L"search text"},
            {binaryReplace ? item.m_strBinaryReplace : item.m_strReplace, binaryReplace ? L"binary replace block" : L"replace text"},
        };
        for (const auto& field : fields) {
            if (!FindHeaderIn(field.text, header)) continue;
            message.Format(L"The %s of item %d holds \"%s\", which a script file reads as the start of a "
                           L"section: the saved script would read back as another one.\n\nSave it anyway?",
                           field.what, i + 1, header.GetString());
            return true;
        }
    }
    return false;
}

bool CSearchScript::SaveScript(const wchar_t* fileName)
{
    // A script that has pairs but no search text can still be saved.
    if (!HasSearchText() && m_PathMasks.IsEmpty()) {
        LxMessageBox(IDS_CANNOT_SAVE_EMPTY_SCRIPT, MB_OK);
        return false;
    }
    // The new name and the encoding chosen below stay with the script even when the save fails.
    m_strFile = fileName ? fileName : L"";
    // A script read as ANSI is written back as ANSI, unless a text was given a character
    // that the code page cannot hold: UTF-8 keeps it, where ANSI would turn it into '?'.
    if (m_nEncoding != TE_UTF8) m_nEncoding = TE_ANSI;
    if (m_nEncoding == TE_ANSI && !TextsFitEncoding(TE_ANSI)) m_nEncoding = TE_UTF8;

    // The new content goes into a file of its own and replaces the old file only when it is
    // complete: a full disk or a failed write never leaves a user's script half written.
    CString temp;
    try {
        if (m_strFile.IsEmpty()) CFileException::Throw(CFileException::badPath, ERROR_INVALID_NAME, m_strFile);
        // Opening a read-only file for writing fails; replacing it must fail the same way.
        DWORD oldAttributes = GetFileAttributesW(m_strFile);
        if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY))
            CFileException::ThrowOsError(ERROR_ACCESS_DENIED, m_strFile);
        temp = CreateTempBeside(m_strFile);
        {
            CFile file(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary);
            WriteScriptFile(file);
            file.Flush();
            // The file must be closed before the move: it was opened without sharing, and Windows
            // would refuse to rename it.
            file.Close();
        }
        // Both names are in one folder, so this is a rename and no copy. Write-through makes the
        // call wait until the move has reached the disk.
        if (!MoveFileExW(temp, m_strFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            CFileException::ThrowOsError((long)GetLastError(), m_strFile);
        // The new file would otherwise show a hidden or system script to the user.
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        // The attributes were read before the move, as the old file is gone by now. A hidden file
        // with the archive bit gets both back; a file neither hidden nor system keeps what the new
        // one was created with. A failure here does not fail the save.
        if (oldAttributes != INVALID_FILE_ATTRIBUTES && !(oldAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (oldAttributes & kept))
            SetFileAttributesW(m_strFile, (oldAttributes & (kept | FILE_ATTRIBUTE_ARCHIVE)));
    } catch (CFileException& e) {
        // The name is still empty when the error came before the temporary file existed.
        if (!temp.IsEmpty()) DeleteFileW(temp);
        // An error while writing would name the temporary file, which means nothing to the user.
        e.m_strFileName = m_strFile;
        e.ReportError();
        return false;
    } catch (const CException& e) {
        if (!temp.IsEmpty()) DeleteFileW(temp);
        e.ReportError();
        return false;
    } catch (...) {
        // Exceptions from outside the framework are passed on without a message, once the
        // temporary file is removed.
        if (!temp.IsEmpty()) DeleteFileW(temp);
        throw;
    }
    return true;
}
