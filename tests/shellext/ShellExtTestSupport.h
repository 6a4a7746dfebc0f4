// Helpers of the context-menu extension's tests: the built library loaded through its
// exports (as the file manager loads it), a selection to hand it, folders, and the
// registry values the tests change, restored afterwards.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string>
#include <vector>

namespace ExtTest {

// A path handed to the test at build time, in the form Windows programs take.
std::wstring BuildPath(const char* path);

// The library, loaded from a file, with its two exports.
class ExtModule {
public:
    explicit ExtModule(const std::wstring& file);
    ~ExtModule();
    ExtModule(const ExtModule&) = delete;
    ExtModule& operator=(const ExtModule&) = delete;

    bool Loaded() const { return m_module && m_getClassObject && m_canUnloadNow; }
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const { return m_getClassObject(clsid, iid, out); }
    HRESULT CanUnloadNow() const { return m_canUnloadNow(); }
    // A new extension object through the class factory, as the file manager makes one.
    HRESULT Create(REFIID iid, void** out) const;

private:
    typedef HRESULT(__stdcall* GetClassObjectFn)(REFCLSID, REFIID, void**);
    typedef HRESULT(__stdcall* CanUnloadNowFn)();
    HMODULE m_module = nullptr;
    GetClassObjectFn m_getClassObject = nullptr;
    CanUnloadNowFn m_canUnloadNow = nullptr;
};

// The library the build made, loaded once for the whole test program.
const ExtModule& BuiltModule();

// A data object that hands out a drag-and-drop file list of the given names.
class DropDataObject : public IDataObject {
public:
    explicit DropDataObject(std::vector<std::wstring> names, bool failGetData = false)
        : m_names(std::move(names)), m_failGetData(failGetData) {}
    virtual ~DropDataObject() = default;
    ULONG Count() const { return m_cRef; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() override { return --m_cRef; }  // lives on the test's stack
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> m_names;
    bool m_failGetData;
    ULONG m_cRef = 1;
};

// A fresh folder under the temporary folder (with a trailing backslash), removed with
// everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes) const;
    std::wstring MakeDir(const std::wstring& name) const;

private:
    std::wstring m_path;
};

std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);

// Keeps registry values (or their absence) and puts them back at destruction. Keys found
// missing are removed again only when asked: the main program's profile key is shared with
// other test programs running at the same time.
class RegistryKeeper {
public:
    RegistryKeeper() = default;
    ~RegistryKeeper();
    RegistryKeeper(const RegistryKeeper&) = delete;
    RegistryKeeper& operator=(const RegistryKeeper&) = delete;
    void Keep(HKEY root, const std::wstring& key, const wchar_t* value, bool removeCreatedKey = false);

private:
    struct Saved {
        HKEY root;
        std::wstring key;
        std::wstring value;
        bool isDefault;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Saved> m_values;
    std::vector<std::pair<HKEY, std::wstring>> m_createdKeys;  // outermost missing key per value
};

// Registry writes of the tests; a null value name is the key's default value.
void SetString(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& text, DWORD type = REG_SZ);
void SetDword(HKEY root, const std::wstring& key, const wchar_t* value, DWORD number);
void SetRaw(HKEY root, const std::wstring& key, const wchar_t* value, DWORD type, const void* data, DWORD size);
void DeleteValue(HKEY root, const std::wstring& key, const wchar_t* value);

// Reads a script file with the main program's script reader: its path/mask pairs (path,
// mask, path, ...), the number of search items and of chained scripts. False when it could
// not be read.
bool ReadScriptPairs(const std::wstring& file, std::vector<std::wstring>& pairs, int& searchItems, int& chained);

}  // namespace ExtTest
