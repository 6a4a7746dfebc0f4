/*
 * Keeps the settings of a search run and moves them between memory, the profile and the
 * "[Options]" text of a script. A constructed object starts from the defaults; LoadFromProfile or
 * ParseText then overwrites what its source holds, and both finish with ApplyLimits, which brings
 * values into range and notes each change in m_Corrections. Save goes the other way, into the
 * profile or, given a script file, as the key=value lines of BuildOptionsText that ParseText reads
 * back. An option is therefore spelled out in several places (defaults, assignment, load, save,
 * text, parse), which have to be kept in step. The last methods turn the two prefix formats into
 * the text before a hit.
 */
#include "engine/SearchOptions.h"
#include "engine/PrefixFormat.h"
#include "engine/TextHelpers.h"
#include "engine/DateFields.h"
#include "framework/LxApp.h"
#include "framework/LxFile.h"
#include "resource.h"
#include <cstring>

namespace {

// The two profile sections. LoadFromProfile and Save have to name the same section for a key, or a
// saved value is not found again. The "[Options]" text has no such split: keys of both sections
// stand in one block there.
const wchar_t kFlags[] = L"Flags";
const wchar_t kOptions[] = L"Options";
// Serves both as the initial mask and as the fallback when the profile holds no "ZIP Mask".
const wchar_t kDefaultZipMask[] = L"*.zip;*.jar";
// The English texts of the built-in prefixes, for a language library whose own
// texts are not usable formats.
const wchar_t kEnglishLinePrefix[] = L"Line %3ld - ";
// As a printf format this pads the hexadecimal offset on the right to six places, so that the
// dashes line up: 255 gives "ff" and four blanks after the "0x".
const wchar_t kEnglishBinaryPrefix[] = L"Offset 0x%-6lx - ";

// The user's temporary folder with a closing backslash, or an empty string when Windows cannot
// supply it.
CString TempFolder()
{
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so a
    // result above MAX_PATH is not the length of a path in buf and must not be used as one.
    if (n == 0 || n > MAX_PATH) return CString();
    CString path(buf, (int)n);
    if (path.GetLength() > MAX_PATH) path = path.Left(MAX_PATH);
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L'\\';
    return path;
}

// The field's present value is passed as the default, so a key absent from the profile leaves the
// option as it was, be that the built-in default or an earlier setting.
int ProfileInt(const wchar_t* section, const wchar_t* key, int current)
{
    return (int)LxGetApp()->GetProfileInt(section, key, current);
}

// Works like ProfileInt for texts: the field itself is the default.
void ProfileText(const wchar_t* section, const wchar_t* key, CString& field)
{
    field = LxGetApp()->GetProfileString(section, key, field);
}

// The four 64-bit filter values are stored as their 8 bytes; any other length is ignored.
template <typename T>
void ProfileBinary8(const wchar_t* key, T& field)
{
    // The memcpy below writes 8 bytes whatever T is. The check stops a field of another size from
    // compiling, where it would be overrun or half filled.
    static_assert(sizeof(T) == 8, "filter values are 8 bytes");
    std::vector<unsigned char> data;
    if (LxGetApp()->GetProfileBinary(kOptions, key, data) && data.size() == 8)
        memcpy(&field, data.data(), 8);
}

// A zero FILETIME stands for "no date limit"; BuildOptionsText writes it as an empty value.
bool IsZeroTime(const FILETIME& ft) { return ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0; }

// ---- "[Options]" lines as read ----

enum class KeyKind { Int, Unsigned, Int64, Text, MinDate, MaxDate };

// The kind picks the branch of ParseText that reads the value; the field is then found by
// comparing the key text inside that branch. A new key thus needs a table entry and an assignment
// there. Both size keys share one branch whose else takes whatever is not "Min Size Filter", so a
// third Int64 key would need its own test first.
struct KeyEntry {
    const wchar_t* key;
    KeyKind kind;
};

// The order in which keys are tried at the start of a line; being prefixes, the
// first that matches wins.
const KeyEntry kParseKeys[] = {
    {L"Search_subdir", KeyKind::Int},
    {L"Prompt_flag", KeyKind::Int},
    {L"Max Display Chars", KeyKind::Int},
    {L"Line Prefix", KeyKind::Text},
    {L"Binary Prefix", KeyKind::Text},
    {L"Replace Processing", KeyKind::Int},
    {L"Output_File", KeyKind::Text},
    {L"Show_Files", KeyKind::Int},
    {L"Backup Path", KeyKind::Text},
    {L"Before Hit", KeyKind::Text},
    {L"After Hit", KeyKind::Text},
    {L"Max Reg Expr", KeyKind::Int},
    {L"Write to Backup Dir", KeyKind::Int},
    {L"Unzip Dir", KeyKind::Text},
    {L"Show Files Without Hits", KeyKind::Int},
    {L"Display Replace String", KeyKind::Int},
    {L"Display File Stats", KeyKind::Int},
    {L"Show File Date and Size", KeyKind::Int},
    {L"Show Progress Dialog", KeyKind::Int},
    {L"Count across files", KeyKind::Int},
    {L"Process Binary Files", KeyKind::Int},
    {L"Buffer Size", KeyKind::Unsigned},
    {L"Num Buffers To Process", KeyKind::Unsigned},
    {L"Reverse Filters", KeyKind::Int},
    {L"Min Size Filter", KeyKind::Int64},
    {L"Max Size Filter", KeyKind::Int64},
    {L"Min Date Filter", KeyKind::MinDate},
    {L"Max Date Filter", KeyKind::MaxDate},
    {L"Skip Files Mask", KeyKind::Unsigned},
    {L"Ignore Attributes", KeyKind::Unsigned},
    {L"Keep file time stamp", KeyKind::Int},
    {L"One hit", KeyKind::Int},
    {L"Sort File Names", KeyKind::Int},
    {L"Sort Ascending", KeyKind::Int},
    {L"Append to output file", KeyKind::Int},
    {L"Script Loop", KeyKind::Int},
    {L"ZIP Mask", KeyKind::Text},
};

// Folds A to Z and leaves other characters alone, so matching a key does not depend on the locale.
inline wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + 32) : c; }

// Whether text starts with key, ASCII letters compared without case.
bool StartsWithKey(const wchar_t* text, const wchar_t* key)
{
    // Stops at the end of the key, so what follows it in the text is not looked at. A text that
    // ends inside the key fails at its terminator, before anything behind that is read.
    for (; *key; ++key, ++text) {
        if (*text == 0 || AsciiLower(*text) != AsciiLower(*key)) return false;
    }
    return true;
}

// Decimal number as the C library reads it (blanks and a sign first); no digits
// reads 0 and consumes nothing. The magnitude saturates instead of overflowing.
struct ParsedNumber {
    // The sign is kept apart from the magnitude so that the most negative 64-bit value, whose
    // magnitude does not fit int64_t, can still be represented.
    bool negative = false;
    // Once this is set the magnitude no longer stands for the number read, which is why the
    // converters test the flag along with the magnitude.
    bool overflow = false;
    uint64_t magnitude = 0;
    // The first character after the digits, or the start of the input when there were none.
    const wchar_t* end = nullptr;
};

// Only parses; fitting the result into a field's type is left to ToInt, ToUnsigned and ToInt64,
// each with its own limits.
ParsedNumber ReadDecimal(const wchar_t* p)
{
    ParsedNumber n;
    n.end = p;
    const wchar_t* q = p;
    while (*q == L' ' || *q == L'\t') ++q;
    // Takes one sign at most and steps over it whether it is plus or minus.
    if (*q == L'+' || *q == L'-') n.negative = *q++ == L'-';
    // Here end still points at the start, so skipped blanks and a lone sign count as not consumed.
    // A lone "-" leaves negative set with magnitude 0, which the converters turn into 0.
    if (*q < L'0' || *q > L'9') return n;
    for (; *q >= L'0' && *q <= L'9'; ++q) {
        unsigned d = (unsigned)(*q - L'0');
        // Tested before multiplying, since the product itself could wrap. For 18446744073709551616
        // the magnitude is 1844674407370955161 when the last digit 6 comes; the limit for that
        // digit is 1844674407370955160, so overflow is set. The loop still runs over the remaining
        // digits, so that end lies behind the whole number.
        if (n.magnitude > (UINT64_MAX - d) / 10) n.overflow = true;
        else n.magnitude = n.magnitude * 10 + d;
    }
    n.end = q;
    return n;
}

// Clamps to the range of int: "3000000000" gives 2147483647.
int ToInt(const ParsedNumber& n)
{
    // The magnitude 2147483648 is allowed here because INT32_MIN has it; negating in 64 bits keeps
    // that case from overflowing.
    if (n.negative) return (n.overflow || n.magnitude > 2147483648ull) ? INT32_MIN : (int)(-(int64_t)n.magnitude);
    return (n.overflow || n.magnitude > 2147483647ull) ? INT32_MAX : (int)n.magnitude;
}

// A negative number wraps modulo 2^32, so "-1" gives 4294967295. The attribute masks depend on
// this: BuildOptionsText writes them signed, and a mask with the top bit set comes back unchanged.
// A magnitude beyond 32 bits gives the largest value, whatever the sign.
uint32_t ToUnsigned(const ParsedNumber& n)
{
    if (n.overflow || n.magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    uint32_t v = (uint32_t)n.magnitude;
    return n.negative ? (uint32_t)(0u - v) : v;
}

// Same clamping as ToInt, for the size filters.
int64_t ToInt64(const ParsedNumber& n)
{
    // The negation is done on the unsigned magnitude, where it cannot overflow, and the result is
    // converted afterwards.
    if (n.negative)
        return (n.overflow || n.magnitude > (uint64_t)INT64_MAX + 1) ? INT64_MIN : (int64_t)(0 - n.magnitude);
    return (n.overflow || n.magnitude > (uint64_t)INT64_MAX) ? INT64_MAX : (int64_t)n.magnitude;
}

// After a number: one character (the CR that Save writes) and then an LF.
const wchar_t* SkipLineEnd(const wchar_t* p)
{
    // The first character is passed over whatever it is, except the terminator. With "300\r\n" the
    // CR and LF go and the next line begins; with "300abc\r\n" the "a" goes, and ParseText skips
    // "bc" up to the LF as a line without a known key.
    if (*p) ++p;
    if (*p == L'\n') ++p;
    return p;
}


// A text from the language library is accepted only after the same format check that user prefixes
// must pass; if it is missing or fails, the English constant is returned.
CString SafeDefault(unsigned int id, const wchar_t* english)
{
    CString text;
    if (text.LoadString(id) && CSearchOptions::IsSafePrefixFormat(text)) return text;
    return CString(english);
}

}  // namespace

// ---- construction and copying ----

CSearchOptions::CSearchOptions(const CSearchOptions* source)
{
    // Defaults come first so that a null source leaves a complete set of options.
    SetDefaults();
    if (source) *this = *source;
}

// Goes through the assignment operator, so there is a single list of fields to maintain for
// copying.
CSearchOptions::CSearchOptions(const CSearchOptions& other)
{
    SetDefaults();
    *this = other;
}

// Copies field by field. A field missing from this list would keep the target's old value after an
// assignment, and its default in a copy-constructed object.
CSearchOptions& CSearchOptions::operator=(const CSearchOptions& other)
{
    if (this == &other) return *this;
    m_strBeforeHit = other.m_strBeforeHit;
    m_strAfterHit = other.m_strAfterHit;
    m_strOutputFile = other.m_strOutputFile;
    m_nPromptMode = other.m_nPromptMode;
    m_bDisplayFileStats = other.m_bDisplayFileStats;
    m_bShowFilesWithoutHits = other.m_bShowFilesWithoutHits;
    m_bShowFiles = other.m_bShowFiles;
    m_bDisplayReplaceString = other.m_bDisplayReplaceString;
    m_bShowFileDateSize = other.m_bShowFileDateSize;
    m_bOneHit = other.m_bOneHit;
    m_Filter = other.m_Filter;
    m_bWriteToBackupDir = other.m_bWriteToBackupDir;
    m_bKeepFileTime = other.m_bKeepFileTime;
    m_nMaxRegExpr = other.m_nMaxRegExpr;
    m_nMaxDisplayChars = other.m_nMaxDisplayChars;
    m_strUnzipDir = other.m_strUnzipDir;
    m_bSearchSubdirs = other.m_bSearchSubdirs;
    m_nScriptLoop = other.m_nScriptLoop;
    m_strBackupPath = other.m_strBackupPath;
    m_bAppendOutput = other.m_bAppendOutput;
    m_nSortKind = other.m_nSortKind;
    m_bSortAscending = other.m_bSortAscending;
    m_bShowProgress = other.m_bShowProgress;
    m_bCountAcrossFiles = other.m_bCountAcrossFiles;
    m_nReplaceProcessing = other.m_nReplaceProcessing;
    m_strLinePrefix = other.m_strLinePrefix;
    m_strBinaryPrefix = other.m_strBinaryPrefix;
    m_bProcessBinaryFiles = other.m_bProcessBinaryFiles;
    m_nBufferSize = other.m_nBufferSize;
    m_nBuffersToProcess = other.m_nBuffersToProcess;
    m_strZipMask = other.m_strZipMask;
    // The correction messages travel with the options, so a copy can still report what was changed
    // when its source was read.
    m_Corrections.Copy(other.m_Corrections);
    return *this;
}

CSearchOptions::~CSearchOptions() = default;

// Resets the options but leaves m_Corrections alone. The temporary folder and the prefix texts are
// looked up afresh on each call.
void CSearchOptions::SetDefaults()
{
    m_strBeforeHit = L"<";
    m_strAfterHit = L">";
    m_strOutputFile.Empty();
    m_nPromptMode = 0;
    m_bDisplayFileStats = 1;
    m_bShowFilesWithoutHits = 0;
    m_bShowFiles = 1;
    m_bDisplayReplaceString = 0;
    m_bShowFileDateSize = 0;
    m_bOneHit = 0;
    m_Filter = CFileFilterRecord();
    m_bWriteToBackupDir = 0;
    m_bKeepFileTime = 0;
    m_nMaxRegExpr = 300;
    m_nMaxDisplayChars = 512;
    // Stays empty when the temporary folder could not be determined.
    m_strUnzipDir = TempFolder();
    m_bSearchSubdirs = 0;
    m_nScriptLoop = 1;
    m_strBackupPath.Empty();
    m_bAppendOutput = 0;
    m_nSortKind = 0;
    m_bSortAscending = 1;
    m_bShowProgress = 1;
    m_bCountAcrossFiles = 0;
    m_nReplaceProcessing = 0;
    m_strLinePrefix = DefaultLinePrefix();
    m_strBinaryPrefix = DefaultBinaryPrefix();
    m_bProcessBinaryFiles = 1;
    // Lies above the least size of 32768 that ApplyLimits requires while m_nBuffersToProcess is 0.
    m_nBufferSize = 102400;
    m_nBuffersToProcess = 0;
    m_strZipMask = kDefaultZipMask;
}

// ---- limits ----

void CSearchOptions::ApplyLimits(CStringArray* corrections)
{
    // Reports one change. Without a list the values are still corrected, just without messages.
    auto corrected = [corrections](const wchar_t* key, const CString& was, const CString& now) {
        if (!corrections) return;
        CString format;
        // The message format is a resource as well; when it cannot be loaded or is empty, the
        // English one serves, with the same three texts in the same order: key, old value, new
        // value.
        if (!format.LoadString(IDS_OPTION_CORRECTED) || format.IsEmpty())
            format = L"Option \"%s\" = %s is out of range: %s is used";
        CString text;
        text.Format(format, key, was.GetString(), now.GetString());
        corrections->Add(text);
    };
    // Takes 64 bits so that both int and uint32_t values print with their true sign and size.
    auto number = [](int64_t v) {
        CString t;
        t.Format(L"%I64d", v);
        return t;
    };
    // An int value outside low..high becomes the given replacement.
    auto range = [&](const wchar_t* key, int& value, int low, int high, int replacement) {
        // Both limits belong to the range, and a value inside it returns without a message.
        if (value >= low && value <= high) return;
        const CString was = number(value);
        value = replacement;
        corrected(key, was, number(value));
    };

    // The least size depends on whether a number of buffers is set: 4096 stays with two buffers to
    // process but becomes 32768 with 0. The buffer size must be settled first, because the limit
    // for "Max Reg Expr" below is taken from it.
    const uint32_t least = m_nBuffersToProcess != 0 ? 1024u : 32768u;
    if (m_nBufferSize < least || m_nBufferSize > kMaxBufferSize) {
        const CString was = number(m_nBufferSize);
        m_nBufferSize = m_nBufferSize < least ? least : kMaxBufferSize;
        corrected(L"Buffer Size", was, number(m_nBufferSize));
    }
    // Below the options page's least a repeat count silently finds less ("x+" with 0
    // finds nothing); a negative one is left to the next rule.
    if (m_nMaxRegExpr >= 0 && m_nMaxRegExpr < kMinMaxRegExpr) {
        const CString was = number(m_nMaxRegExpr);
        m_nMaxRegExpr = kMinMaxRegExpr;
        corrected(L"Max Reg Expr", was, number(m_nMaxRegExpr));
    }
    // Unsigned on purpose: a negative count becomes half the buffer too.
    if ((uint32_t)m_nMaxRegExpr > m_nBufferSize / 2) {
        const CString was = number(m_nMaxRegExpr);
        // Half of the already corrected buffer: with a buffer of 102400 a count of -1 becomes
        // 51200, and with one of 1024 the limit is 512.
        m_nMaxRegExpr = (int)(m_nBufferSize / 2);
        corrected(L"Max Reg Expr", was, number(m_nMaxRegExpr));
    }
    // 0 or less gave empty hit texts, a huge value whole buffers in every line.
    range(L"Max Display Chars", m_nMaxDisplayChars, kMinDisplayChars, kMaxDisplayChars,
          ClampMaxDisplayChars(m_nMaxDisplayChars));
    // These three are choices, not amounts, so a value out of range falls back to 0 and not to the
    // nearest limit: a prompt mode of 3 becomes 0, not 2.
    range(L"Prompt_flag", m_nPromptMode, 0, 2, 0);
    range(L"Replace Processing", m_nReplaceProcessing, 0, 2, 0);
    range(L"Sort File Names", m_nSortKind, 0, 5, 0);
    // The prefixes are printf formats that scripts and the registry can set: only a
    // format with exactly one integer conversion is safe to hand to printf.
    if (!IsSafePrefixFormat(m_strLinePrefix)) {
        // The old text is copied before the field is overwritten, because the message shows both.
        const CString was = m_strLinePrefix;
        m_strLinePrefix = DefaultLinePrefix();
        corrected(L"Line Prefix", was, m_strLinePrefix);
    }
    if (!IsSafePrefixFormat(m_strBinaryPrefix)) {
        const CString was = m_strBinaryPrefix;
        m_strBinaryPrefix = DefaultBinaryPrefix();
        corrected(L"Binary Prefix", was, m_strBinaryPrefix);
    }
}

// Goes to the nearest limit. ApplyLimits uses it as the replacement value, so the bounds here and
// in its range test have to agree.
int CSearchOptions::ClampMaxDisplayChars(int value)
{
    return value < kMinDisplayChars ? kMinDisplayChars : value > kMaxDisplayChars ? kMaxDisplayChars : value;
}

// ---- profile ----

bool CSearchOptions::LoadFromProfile()
{
    // Lives until the method returns and so spans all the reads below.
    CProfileReadScope bulk;
    // Messages of an earlier load are dropped here. ParseText with a text does not do this and
    // adds to the list.
    m_Corrections.RemoveAll();
    m_bSearchSubdirs = ProfileInt(kFlags, L"Search_subdir", m_bSearchSubdirs);
    m_nPromptMode = ProfileInt(kFlags, L"Prompt_flag", m_nPromptMode);
    m_nMaxDisplayChars = ProfileInt(kFlags, L"Max Display Chars", m_nMaxDisplayChars);
    ProfileText(kFlags, L"Line Prefix", m_strLinePrefix);
    ProfileText(kFlags, L"Binary Prefix", m_strBinaryPrefix);
    ProfileText(kOptions, L"Output_File", m_strOutputFile);
    m_bShowFiles = ProfileInt(kOptions, L"Show_Files", m_bShowFiles);
    ProfileText(kOptions, L"Backup Path", m_strBackupPath);
    ProfileText(kOptions, L"Before Hit", m_strBeforeHit);
    ProfileText(kOptions, L"After Hit", m_strAfterHit);
    m_nMaxRegExpr = ProfileInt(kOptions, L"Max Reg Expr", m_nMaxRegExpr);
    m_bWriteToBackupDir = ProfileInt(kOptions, L"Write to Backup Dir", m_bWriteToBackupDir);
    ProfileText(kOptions, L"Unzip Dir", m_strUnzipDir);
    m_bShowFilesWithoutHits = ProfileInt(kOptions, L"Show Files Without Hits", m_bShowFilesWithoutHits);
    m_bDisplayReplaceString = ProfileInt(kOptions, L"Display Replace String", m_bDisplayReplaceString);
    m_bDisplayFileStats = ProfileInt(kOptions, L"Display File Stats", m_bDisplayFileStats);
    m_bShowFileDateSize = ProfileInt(kOptions, L"Show File Date and Size", m_bShowFileDateSize);
    m_bShowProgress = ProfileInt(kFlags, L"Show Progress Dialog", m_bShowProgress);
    m_bCountAcrossFiles = ProfileInt(kFlags, L"Count across files", m_bCountAcrossFiles);
    m_nReplaceProcessing = ProfileInt(kFlags, L"Replace Processing", m_nReplaceProcessing);
    m_bProcessBinaryFiles = ProfileInt(kFlags, L"Process Binary Files", m_bProcessBinaryFiles);
    // The casts to int only carry the bits through the profile interface; the field is unsigned,
    // and ApplyLimits judges it as such.
    m_nBufferSize = LxGetApp()->GetProfileInt(kFlags, L"Buffer Size", (int)m_nBufferSize);
    m_nBuffersToProcess = LxGetApp()->GetProfileInt(kFlags, L"Num Buffers To Process", (int)m_nBuffersToProcess);

    m_Filter.m_nFilterMode = ProfileInt(kOptions, L"Reverse Filters", m_Filter.m_nFilterMode);
    // The filter limits are stored as raw bytes, since a 32-bit profile number could not hold
    // them.
    ProfileBinary8(L"Min Size Filter", m_Filter.m_nMinSize);
    ProfileBinary8(L"Max Size Filter", m_Filter.m_nMaxSize);
    ProfileBinary8(L"Min Date Filter", m_Filter.m_ftMinDate);
    ProfileBinary8(L"Max Date Filter", m_Filter.m_ftMaxDate);
    m_Filter.m_nAttrValue = LxGetApp()->GetProfileInt(kOptions, L"Skip Files Mask", (int)m_Filter.m_nAttrValue);
    m_Filter.m_nAttrIgnore = LxGetApp()->GetProfileInt(kOptions, L"Ignore Attributes", (int)m_Filter.m_nAttrIgnore);

    m_bKeepFileTime = ProfileInt(kOptions, L"Keep file time stamp", m_bKeepFileTime);
    m_bOneHit = ProfileInt(kOptions, L"One hit", m_bOneHit);
    m_nSortKind = ProfileInt(kOptions, L"Sort File Names", m_nSortKind);
    m_bSortAscending = ProfileInt(kOptions, L"Sort Ascending", m_bSortAscending);
    m_bAppendOutput = ProfileInt(kOptions, L"Append to output file", m_bAppendOutput);
    // Unlike the other texts, a missing mask is replaced by the built-in one, not by the field's
    // present value.
    m_strZipMask = LxGetApp()->GetProfileString(kFlags, L"ZIP Mask", kDefaultZipMask);
    // The clamps come after every value was read, so that the sort and the other values
    // read after the buffer's are brought into range too.
    ApplyLimits(&m_Corrections);
    return true;
}

// Writes to one destination: with a script file the profile is not touched. Values go out as they
// stand, because the limits are applied on reading.
void CSearchOptions::Save(CFile* scriptFile, TextEncoding encoding) const
{
    if (scriptFile) {
        // A zero character cannot stand in a line: it would end the text written.
        CString text = BuildOptionsText();
        text.Remove(L'\0');
        CByteString bytes;
        WideToNarrow(text, bytes, encoding);
        if (encoding == TE_UTF16LE) {
            // UTF-16 is written by its full length. Its ASCII characters contain a zero byte each,
            // so measuring with strlen would stop after the first byte.
            scriptFile->Write(bytes.GetData(), (unsigned int)bytes.GetLength());
        } else {
            // Up to the first zero byte, as the program writes every narrow text.
            const size_t length = strlen(bytes.GetData());
            if (length) scriptFile->Write(bytes.GetData(), (unsigned int)length);
        }
        return;
    }
    CWinApp* app = LxGetApp();
    // The keys and sections from here on mirror LoadFromProfile.
    app->WriteProfileInt(kFlags, L"Search_subdir", m_bSearchSubdirs);
    app->WriteProfileInt(kFlags, L"Prompt_flag", m_nPromptMode);
    app->WriteProfileInt(kFlags, L"Max Display Chars", m_nMaxDisplayChars);
    app->WriteProfileInt(kFlags, L"Show Progress Dialog", m_bShowProgress);
    app->WriteProfileInt(kFlags, L"Count across files", m_bCountAcrossFiles);
    app->WriteProfileString(kFlags, L"Line Prefix", m_strLinePrefix);
    app->WriteProfileString(kFlags, L"Binary Prefix", m_strBinaryPrefix);
    app->WriteProfileInt(kFlags, L"Replace Processing", m_nReplaceProcessing);
    app->WriteProfileInt(kFlags, L"Process Binary Files", m_bProcessBinaryFiles);
    app->WriteProfileInt(kFlags, L"Buffer Size", (int)m_nBufferSize);
    app->WriteProfileInt(kFlags, L"Num Buffers To Process", (int)m_nBuffersToProcess);
    app->WriteProfileString(kFlags, L"ZIP Mask", m_strZipMask);

    app->WriteProfileString(kOptions, L"Output_File", m_strOutputFile);
    app->WriteProfileInt(kOptions, L"Show_Files", m_bShowFiles);
    app->WriteProfileString(kOptions, L"Backup Path", m_strBackupPath);
    app->WriteProfileString(kOptions, L"Before Hit", m_strBeforeHit);
    app->WriteProfileString(kOptions, L"After Hit", m_strAfterHit);
    app->WriteProfileInt(kOptions, L"Max Reg Expr", m_nMaxRegExpr);
    app->WriteProfileInt(kOptions, L"Write to Backup Dir", m_bWriteToBackupDir);
    app->WriteProfileString(kOptions, L"Unzip Dir", m_strUnzipDir);
    app->WriteProfileInt(kOptions, L"Show Files Without Hits", m_bShowFilesWithoutHits);
    app->WriteProfileInt(kOptions, L"Display Replace String", m_bDisplayReplaceString);
    app->WriteProfileInt(kOptions, L"Display File Stats", m_bDisplayFileStats);
    app->WriteProfileInt(kOptions, L"Show File Date and Size", m_bShowFileDateSize);
    app->WriteProfileInt(kOptions, L"Reverse Filters", m_Filter.m_nFilterMode);
    // Eight raw bytes, the length ProfileBinary8 insists on when reading; a value stored with any
    // other length would be ignored.
    app->WriteProfileBinary(kOptions, L"Min Size Filter", &m_Filter.m_nMinSize, 8);
    app->WriteProfileBinary(kOptions, L"Max Size Filter", &m_Filter.m_nMaxSize, 8);
    app->WriteProfileBinary(kOptions, L"Min Date Filter", &m_Filter.m_ftMinDate, 8);
    app->WriteProfileBinary(kOptions, L"Max Date Filter", &m_Filter.m_ftMaxDate, 8);
    app->WriteProfileInt(kOptions, L"Skip Files Mask", (int)m_Filter.m_nAttrValue);
    app->WriteProfileInt(kOptions, L"Ignore Attributes", (int)m_Filter.m_nAttrIgnore);
    app->WriteProfileInt(kOptions, L"Keep file time stamp", m_bKeepFileTime);
    app->WriteProfileInt(kOptions, L"One hit", m_bOneHit);
    app->WriteProfileInt(kOptions, L"Sort File Names", m_nSortKind);
    app->WriteProfileInt(kOptions, L"Sort Ascending", m_bSortAscending);
    app->WriteProfileInt(kOptions, L"Append to output file", m_bAppendOutput);
    if (m_nScriptLoop != 1) app->WriteProfileInt(kOptions, L"Script Loop", m_nScriptLoop);
}

// ---- "[Options]" text ----

CString CSearchOptions::BuildOptionsText() const
{
    // One "key=value" line per option, each ended by CR LF. The keys must start the way kParseKeys
    // spells them, or ParseText passes over the line.
    CString t;
    auto num = [&t](const wchar_t* key, int v) { t.AppendFormat(L"%s=%d\r\n", key, v); };
    auto unum = [&t](const wchar_t* key, uint32_t v) { t.AppendFormat(L"%s=%u\r\n", key, v); };
    // The value goes in unescaped, and ParseText ends a text value at the first CR.
    auto text = [&t](const wchar_t* key, const CString& v) { t += key; t += L'='; t += v; t += L"\r\n"; };
    // No date gives an empty value, as in "Min Date Filter=", rather than the date of a zero time.
    auto date = [&t](const wchar_t* key, const FILETIME& ft) {
        CString d;
        if (!IsZeroTime(ft)) FileTimeToDateText(d, ft);
        t += key; t += L'='; t += d; t += L"\r\n";
    };
    num(L"Search_subdir", m_bSearchSubdirs);
    num(L"Prompt_flag", m_nPromptMode);
    num(L"Max Display Chars", m_nMaxDisplayChars);
    num(L"Show Progress Dialog", m_bShowProgress);
    num(L"Count across files", m_bCountAcrossFiles);
    text(L"Line Prefix", m_strLinePrefix);
    text(L"Binary Prefix", m_strBinaryPrefix);
    num(L"Replace Processing", m_nReplaceProcessing);
    num(L"Process Binary Files", m_bProcessBinaryFiles);
    unum(L"Buffer Size", m_nBufferSize);
    unum(L"Num Buffers To Process", m_nBuffersToProcess);
    text(L"ZIP Mask", m_strZipMask);
    text(L"Output_File", m_strOutputFile);
    num(L"Show_Files", m_bShowFiles);
    text(L"Backup Path", m_strBackupPath);
    text(L"Before Hit", m_strBeforeHit);
    text(L"After Hit", m_strAfterHit);
    num(L"Max Reg Expr", m_nMaxRegExpr);
    num(L"Write to Backup Dir", m_bWriteToBackupDir);
    text(L"Unzip Dir", m_strUnzipDir);
    num(L"Show Files Without Hits", m_bShowFilesWithoutHits);
    num(L"Display Replace String", m_bDisplayReplaceString);
    num(L"Display File Stats", m_bDisplayFileStats);
    num(L"Show File Date and Size", m_bShowFileDateSize);
    num(L"Reverse Filters", m_Filter.m_nFilterMode);
    // Formatted directly, because num takes an int and would cut off sizes of 2 GB and more.
    t.AppendFormat(L"Min Size Filter=%I64d\r\n", m_Filter.m_nMinSize);
    t.AppendFormat(L"Max Size Filter=%I64d\r\n", m_Filter.m_nMaxSize);
    date(L"Min Date Filter", m_Filter.m_ftMinDate);
    date(L"Max Date Filter", m_Filter.m_ftMaxDate);
    // Written signed, so 0x80000000 appears as -2147483648; ToUnsigned wraps it back to the same
    // bits.
    num(L"Skip Files Mask", (int)m_Filter.m_nAttrValue);
    num(L"Ignore Attributes", (int)m_Filter.m_nAttrIgnore);
    num(L"Keep file time stamp", m_bKeepFileTime);
    num(L"One hit", m_bOneHit);
    num(L"Sort File Names", m_nSortKind);
    num(L"Sort Ascending", m_bSortAscending);
    num(L"Append to output file", m_bAppendOutput);
    // Left out at its default of 1. ParseText keeps the present value of a field whose key does
    // not occur.
    if (m_nScriptLoop != 1) num(L"Script Loop", m_nScriptLoop);
    return t;
}

// Reads an "[Options]" block over the present values, one line per pass of the loop; a null text
// means the profile instead. Returns whether any input was consumed, not whether an option was
// recognised.
bool CSearchOptions::ParseText(const wchar_t* text)
{
    if (!text) return LoadFromProfile();
    const wchar_t* p = text;
    while (*p) {
        const KeyEntry* entry = nullptr;
        for (const KeyEntry& k : kParseKeys) {
            if (StartsWithKey(p, k.key)) { entry = &k; break; }
        }
        if (!entry) {
            // An unknown line is skipped as a whole, so other text between the options does no
            // harm.
            const wchar_t* lf = wcschr(p, L'\n');
            if (!lf) break;   // a last line without key and line feed ends the block
            p = lf + 1;
            continue;
        }
        const wchar_t* v = p + wcslen(entry->key);
        if (*v) ++v;   // the '=' (not examined)
        // The table's spelling, not the line's, so the exact comparisons below also work for a
        // line such as "ONE HIT=1".
        const wchar_t* key = entry->key;
        switch (entry->kind) {
        case KeyKind::Int: {
            ParsedNumber n = ReadDecimal(v);
            // A value without digits is stored as 0; it does not leave the option unchanged.
            int value = ToInt(n);
            if (!wcscmp(key, L"Search_subdir")) m_bSearchSubdirs = value;
            else if (!wcscmp(key, L"Prompt_flag")) m_nPromptMode = value;
            else if (!wcscmp(key, L"Max Display Chars")) m_nMaxDisplayChars = value;
            else if (!wcscmp(key, L"Replace Processing")) m_nReplaceProcessing = value;
            else if (!wcscmp(key, L"Show_Files")) m_bShowFiles = value;
            else if (!wcscmp(key, L"Max Reg Expr")) m_nMaxRegExpr = value;
            else if (!wcscmp(key, L"Write to Backup Dir")) m_bWriteToBackupDir = value;
            else if (!wcscmp(key, L"Show Files Without Hits")) m_bShowFilesWithoutHits = value;
            else if (!wcscmp(key, L"Display Replace String")) m_bDisplayReplaceString = value;
            else if (!wcscmp(key, L"Display File Stats")) m_bDisplayFileStats = value;
            else if (!wcscmp(key, L"Show File Date and Size")) m_bShowFileDateSize = value;
            else if (!wcscmp(key, L"Show Progress Dialog")) m_bShowProgress = value;
            else if (!wcscmp(key, L"Count across files")) m_bCountAcrossFiles = value;
            else if (!wcscmp(key, L"Process Binary Files")) m_bProcessBinaryFiles = value;
            else if (!wcscmp(key, L"Reverse Filters")) m_Filter.m_nFilterMode = value;
            else if (!wcscmp(key, L"Keep file time stamp")) m_bKeepFileTime = value;
            else if (!wcscmp(key, L"One hit")) m_bOneHit = value;
            else if (!wcscmp(key, L"Sort File Names")) m_nSortKind = value;
            else if (!wcscmp(key, L"Sort Ascending")) m_bSortAscending = value;
            else if (!wcscmp(key, L"Append to output file")) m_bAppendOutput = value;
            else if (!wcscmp(key, L"Script Loop")) m_nScriptLoop = value;
            // For "One hit=1\r\nSort Ascending=0", end is at the CR, and the next pass starts at
            // "Sort".
            p = SkipLineEnd(n.end);
            break;
        }
        case KeyKind::Unsigned: {
            ParsedNumber n = ReadDecimal(v);
            uint32_t value = ToUnsigned(n);
            if (!wcscmp(key, L"Buffer Size")) m_nBufferSize = value;
            else if (!wcscmp(key, L"Num Buffers To Process")) m_nBuffersToProcess = value;
            else if (!wcscmp(key, L"Skip Files Mask")) m_Filter.m_nAttrValue = value;
            else if (!wcscmp(key, L"Ignore Attributes")) m_Filter.m_nAttrIgnore = value;
            p = SkipLineEnd(n.end);
            break;
        }
        case KeyKind::Int64: {
            ParsedNumber n = ReadDecimal(v);
            int64_t value = ToInt64(n);
            if (!wcscmp(key, L"Min Size Filter")) m_Filter.m_nMinSize = value;
            else m_Filter.m_nMaxSize = value;
            // Runs over all digits and signs, which may reach further than the number itself: for
            // "1024-5" the value is 1024, but reading goes on behind the 5.
            const wchar_t* q = v;
            while (*q == L' ' || *q == L'\t') ++q;
            while (*q && wcschr(L"0123456789-+", *q)) ++q;
            p = SkipLineEnd(q);
            break;
        }
        case KeyKind::Text: {
            // Up to the CR that ends the line as Save writes it; a block with LF
            // line ends only is cut at its LFs instead.
            const wchar_t* end = wcschr(v, L'\r');
            if (!end) end = wcschr(v, L'\n');
            if (!end) end = v + wcslen(v);
            CString value(v, (int)(end - v));
            if (!wcscmp(key, L"Line Prefix")) m_strLinePrefix = value;
            else if (!wcscmp(key, L"Binary Prefix")) m_strBinaryPrefix = value;
            else if (!wcscmp(key, L"Output_File")) m_strOutputFile = value;
            else if (!wcscmp(key, L"Backup Path")) m_strBackupPath = value;
            else if (!wcscmp(key, L"Before Hit")) m_strBeforeHit = value;
            else if (!wcscmp(key, L"After Hit")) m_strAfterHit = value;
            else if (!wcscmp(key, L"Unzip Dir")) m_strUnzipDir = value;
            else if (!wcscmp(key, L"ZIP Mask")) m_strZipMask = value;
            // The end is at a line end or at the terminator, so this steps to the next line or
            // stays put and ends the loop.
            p = SkipLineEnd(end);
            break;
        }
        case KeyKind::MinDate:
        case KeyKind::MaxDate: {
            // A date stops at whichever of CR and LF comes first.
            const wchar_t* end = v + wcscspn(v, L"\r\n");
            CString value(v, (int)(end - v));
            // An empty value or "0" sets nothing, and neither does a text that fails validation or
            // conversion: the limit keeps the value it had.
            if (!value.IsEmpty() && value != L"0") {
                CDateFields fields;
                if (ValidateDateText(fields, value)) {
                    // Marks the upper limit as the end of its day, so that the two kinds of limit
                    // are converted differently from the same date text.
                    fields.m_bEndOfDay = entry->kind == KeyKind::MaxDate;
                    FILETIME ft;
                    if (DateFieldsToFileTime(fields, 1, ft)) {
                        if (entry->kind == KeyKind::MinDate) m_Filter.m_ftMinDate = ft;
                        else m_Filter.m_ftMaxDate = ft;
                    }
                }
            }
            p = SkipLineEnd(end);
            break;
        }
        }
    }
    // True as soon as one line was passed, even one without a known key; false for an empty text
    // or a lone unknown line without LF.
    bool progressed = p != text;
    // Runs after the whole block, because the limits depend on each other and the keys may come in
    // any order.
    ApplyLimits(&m_Corrections);
    return progressed;
}

// ---- hit-line prefixes ----

bool CSearchOptions::IsSafePrefixFormat(const wchar_t* format)
{
    // The check is a trial preparation by the class that also does the formatting, so what passes
    // here is what FormatPrefix can use.
    CPrefixFormat prefix;
    return prefix.Prepare(format);
}

bool CSearchOptions::FormatPrefix(const wchar_t* format, int64_t value, CString& out)
{
    // Format is reached only after Prepare has accepted the format. On rejection out is emptied,
    // so no earlier text is left in it.
    CPrefixFormat prefix;
    if (!prefix.Prepare(format)) {
        out.Empty();
        return false;
    }
    prefix.Format(value, out);
    return true;
}

CString CSearchOptions::FormatLinePrefix(int64_t lineNumber) const
{
    CString out;
    if (!FormatPrefix(m_strLinePrefix, lineNumber, out)) FormatPrefix(DefaultLinePrefix(), lineNumber, out);
    return out;
}

CString CSearchOptions::FormatBinaryPrefix(int64_t offset) const
{
    // The same fallback as for line numbers, with the default for offsets.
    CString out;
    if (!FormatPrefix(m_strBinaryPrefix, offset, out)) FormatPrefix(DefaultBinaryPrefix(), offset, out);
    return out;
}

CString CSearchOptions::DefaultLinePrefix()
{
    return SafeDefault(IDS_LINE_PREFIX_DEFAULT, kEnglishLinePrefix);
}

CString CSearchOptions::DefaultBinaryPrefix()
{
    return SafeDefault(IDS_BINARY_PREFIX_DEFAULT, kEnglishBinaryPrefix);
}
