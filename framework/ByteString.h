// CByteString: a counted, growable sequence of bytes that may hold zero bytes:
// file contents, matched bytes and the narrow copies of texts in a file's encoding.
// Always followed by a zero byte in memory, so GetData() may be handed to code
// that wants a terminated text.
#pragma once
#include <string>
#include <cstring>

class CByteString {
public:
    CByteString() = default;
    CByteString(const char* s) : m_s(s ? s : "") {}
    CByteString(const char* s, int n) : m_s(s ? s : "", s && n > 0 ? (size_t)n : 0) {}
    CByteString(const unsigned char* s, int n) : CByteString((const char*)s, n) {}
    CByteString(char ch, int repeat) : m_s(repeat > 0 ? (size_t)repeat : 0, ch) {}
    explicit CByteString(const std::string& s) : m_s(s) {}
    explicit CByteString(std::string&& s) : m_s(std::move(s)) {}

    int GetLength() const { return (int)m_s.size(); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetData() const { return m_s.c_str(); }
    char* GetData() { return &m_s[0]; }
    const unsigned char* Bytes() const { return (const unsigned char*)m_s.c_str(); }
    const std::string& Str() const { return m_s; }
    std::string& Str() { return m_s; }

    // Checked access: an index outside the bytes raises CInvalidArgException.
    char GetAt(int i) const;
    void SetAt(int i, char ch);
    unsigned char ByteAt(int i) const { return (unsigned char)GetAt(i); }
    char operator[](int i) const { return GetAt(i); }

    void SetLength(int n) { m_s.resize(n > 0 ? (size_t)n : 0); }
    void Reserve(int n) { if (n > 0) m_s.reserve((size_t)n); }
    void Assign(const char* s, int n) { m_s.assign(s ? s : "", s && n > 0 ? (size_t)n : 0); }
    void Append(const char* s, int n) { if (s && n > 0) m_s.append(s, (size_t)n); }
    void Append(const CByteString& b) { m_s += b.m_s; }
    void AppendByte(char ch) { m_s += ch; }
    void Insert(int index, const CByteString& b);
    void Delete(int index, int count = 1);

    CByteString& operator=(const char* s) { m_s = s ? s : ""; return *this; }
    CByteString& operator+=(const CByteString& b) { m_s += b.m_s; return *this; }
    CByteString& operator+=(const char* s) { if (s) m_s += s; return *this; }
    CByteString& operator+=(char ch) { m_s += ch; return *this; }
    friend CByteString operator+(const CByteString& a, const CByteString& b) { return CByteString(a.m_s + b.m_s); }

    friend bool operator==(const CByteString& a, const CByteString& b) { return a.m_s == b.m_s; }
    friend bool operator!=(const CByteString& a, const CByteString& b) { return a.m_s != b.m_s; }
    friend bool operator<(const CByteString& a, const CByteString& b) { return a.m_s < b.m_s; }

    // -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(const CByteString& sub, int start = 0) const;
    int Find(const char* sub, int start = 0) const { return Find(CByteString(sub), start); }
    int ReverseFind(char ch) const;

    // Counts and positions are clamped to the bytes.
    CByteString Mid(int first) const;
    CByteString Mid(int first, int count) const;
    CByteString Left(int count) const;
    CByteString Right(int count) const;

private:
    std::string m_s;
};
