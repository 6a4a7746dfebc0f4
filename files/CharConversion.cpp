#include "files/CharConversion.h"
#include "files/SearchScript.h"
#include "engine/EngineGlobals.h"
#include "engine/Escapes.h"
#include "engine/SearchItem.h"
#include "engine/TextHelpers.h"
#include "framework/LxException.h"
#include "framework/LxFile.h"
#include "resource.h"
#include <new>
#include <string>
#include <vector>

namespace {

const wchar_t kConversionComment[] = L"Character conversion";
const int kConversionCommentLength = 20;
const unsigned int kBlockSize = 32000;

inline wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? (wchar_t)(c - 32) : c; }

// The byte that stands for a character of an entry. Escape texts (binary blocks, and the
// texts of pattern-mode items, which the escapes decode) give byte values up to 0xFF
// themselves; every other character goes through the configured code page, so that "€"
// is 0x80 in code page 1252. False when the page holds no single byte for it.
bool EntryByte(wchar_t c, bool escapes, unsigned char& out)
{
    if (c < 0x80 || (escapes && c <= 0xFF)) {
        out = (unsigned char)c;
        return true;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return false;  // half of a pair: no byte of any page
    const UINT page = (UINT)ConfiguredAnsiCodePage();
    char bytes[8];
    BOOL usedDefault = FALSE;
    const bool utf8 = page == CP_UTF8;
    int n = WideCharToMultiByte(page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, &c, 1, bytes, (int)sizeof bytes, nullptr,
                                utf8 ? nullptr : &usedDefault);
    if (n != 1 || usedDefault) return false;
    out = (unsigned char)bytes[0];
    return true;
}

// An entry the code page cannot hold would map a byte that was not meant: refused, by name.
[[noreturn]] void RefuseEntry(int itemIndex, const CString& text)
{
    CString message;
    message.Format(L"Character conversion item %d: code page %d cannot hold \"%s\".", itemIndex + 1,
                   ConfiguredAnsiCodePage() ? ConfiguredAnsiCodePage() : (int)GetACP(), text.GetString());
    throw CInvalidArgException(message);
}

CString BinaryMarker()
{
    CString marker;
    if (!marker.LoadString(IDS_BINARY_MODE) || marker.IsEmpty()) marker = L"Binary mode -->>";
    return marker;
}

}  // namespace

void CCharConversionMap::Build(CArray<CSearchItem*, CSearchItem*>& items)
{
    for (int b = 0; b < 256; ++b) {
        m_Table[b] = (unsigned char)b;
        m_ItemIndex[b] = -1;
        m_bDeleted[b] = 0;
        m_nReplaceEscapes[b] = 0;
    }
    m_nLongest = 0;
    const CString marker = BinaryMarker();
    for (int i = 0; i < items.GetSize(); ++i) {
        CSearchItem* item = items[i];
        if (!item) continue;
        const CString* source;
        bool sourceEscapes = item->m_bRegExpr != 0;
        if (!item->m_strBinarySearch.IsEmpty()) {
            DecodeEscapes(item->m_strBinarySearch);
            source = &item->m_strBinarySearch;
            sourceEscapes = true;
        } else {
            if (item->m_bRegExpr) DecodeEscapes(item->m_strSearch);
            source = &item->m_strSearch;
        }
        int replaceEscapes = item->m_bRegExpr ? 1 : 0;
        if (!item->m_strBinaryReplace.IsEmpty()) {
            DecodeEscapes(item->m_strBinaryReplace);
            item->m_strReplace = item->m_strBinaryReplace;
            replaceEscapes = 2;
        } else if (item->m_strReplace == marker) {
            // A binary replace block left empty: the marker is no replacement text.
            item->m_strReplace.Empty();
        } else if (item->m_bRegExpr) {
            DecodeEscapes(item->m_strReplace);
        }
        // An item without a search text names no byte: it would otherwise take the
        // zero byte, and an empty item at the end of a script would rewrite every one.
        if (source->IsEmpty()) continue;

        const CString& replacement = item->m_strReplace;
        if (replacement.GetLength() > m_nLongest) m_nLongest = replacement.GetLength();
        unsigned char sourceByte = 0, replacementByte = 0;
        if (!EntryByte((*source)[0], sourceEscapes, sourceByte)) RefuseEntry(i, source->Left(1));
        if (replacement.GetLength() == 1 && !EntryByte(replacement[0], replaceEscapes != 0, replacementByte))
            RefuseEntry(i, replacement);
        const int byte = sourceByte;
        m_Table[byte] = replacement.IsEmpty() ? (unsigned char)byte : replacementByte;
        m_nReplaceEscapes[byte] = (unsigned char)replaceEscapes;
        m_bDeleted[byte] = replacement.IsEmpty() ? 1 : 0;
        m_ItemIndex[byte] = i;
    }
}

bool CSearchScript::IsCharConversionScript() const
{
    if (m_strComment.IsEmpty() || !HasSearchText()) return false;
    // A shorter comment cannot hold the whole phrase.
    if (m_strComment.GetLength() < kConversionCommentLength) return false;
    for (int i = 0; i < kConversionCommentLength; ++i)
        if (AsciiUpper(m_strComment[i]) != AsciiUpper(kConversionComment[i])) return false;
    return true;
}

int CSearchScript::ConvertCharacters(const wchar_t* inputName, CFile& output)
{
    CFile input;
    try {
        CCharConversionMap map;
        map.Build(m_Items);
        bool deletes = false;
        for (int b = 0; b < 256; ++b)
            if (map.m_ItemIndex[b] >= 0 && map.m_bDeleted[b]) deletes = true;

        // Replacements of more than one character go out in the script's encoding, as
        // the script writer would write them, up to a zero byte.
        std::vector<std::string> longForm;
        if (map.m_nLongest > 1) {
            longForm.resize(256);
            for (int b = 0; b < 256; ++b) {
                if (map.m_ItemIndex[b] < 0) {
                    longForm[(size_t)b].assign(1, (char)b);
                    continue;
                }
                const CSearchItem* item = m_Items[map.m_ItemIndex[b]];
                const CString& text = item->m_strReplace;
                std::string& form = longForm[(size_t)b];
                const int escapes = map.m_nReplaceEscapes[b];
                if (escapes == 2 || m_nEncoding == TE_ANSI) {
                    // Byte by byte: a binary block's values as they are, other characters
                    // through the code page, and one that the page cannot hold refused.
                    for (int k = 0; k < text.GetLength(); ++k) {
                        unsigned char one = 0;
                        if (!EntryByte(text[k], escapes != 0, one))
                            RefuseEntry(map.m_ItemIndex[b], text);
                        form += (char)one;
                    }
                } else {
                    CByteString bytes;
                    WideToNarrow(text, bytes, (int)m_nEncoding);
                    form = bytes.Str();
                }
                form = form.substr(0, form.find('\0'));
            }
        }

        CFileException openError;
        if (!input.Open(inputName, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &openError)) {
            openError.ReportError();
            return 0;
        }
        std::vector<unsigned char> block(kBlockSize);
        std::string out;
        for (;;) {
            const unsigned int n = input.Read(block.data(), kBlockSize);
            if (map.m_nLongest <= 1) {
                unsigned int kept = 0;
                if (!deletes) {
                    for (unsigned int i = 0; i < n; ++i) block[i] = map.m_Table[block[i]];
                    kept = n;
                } else {
                    for (unsigned int i = 0; i < n; ++i) {
                        const unsigned char c = block[i];
                        if (!map.m_bDeleted[c]) block[kept++] = map.m_Table[c];
                    }
                }
                if (kept) output.Write(block.data(), kept);
            } else {
                out.clear();
                for (unsigned int i = 0; i < n; ++i) out += longForm[block[i]];
                if (!out.empty()) output.Write(out.data(), (unsigned int)out.size());
            }
            if (n < kBlockSize) break;
        }
        input.Close();
        return 1;
    } catch (const CException& e) {
        e.ReportError();
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
    }
    input.Abort();
    return 0;
}
