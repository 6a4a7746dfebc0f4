/*
 * Gives the tests a loaded extension library, a data object that offers a file list, scratch
 * folders and a way to change the registry and put it back. Objects under test come from the
 * library's own class factory, reached through the one module that BuiltModule loads and shares,
 * so a reference leaked by one test is still counted in the next. Registry changes are undone when
 * a RegistryKeeper is destroyed, which works only if Keep was called before the value was first
 * changed. The file and registry helpers mostly ignore failures, leaving the tests to notice the
 * missing result.
 */
#include "ShellExtTestSupport.h"
#include "shellext/ShellExtClsid.h"
#include <shellapi.h>
#include <cstring>

namespace ExtTest {

// Turns "/out/ext.dll" into "Z:\out\ext.dll"; a path without a leading slash gets no drive. The
// cast through unsigned char keeps bytes above 0x7F from being sign-extended when widened.
std::wstring BuildPath(const char* path)
{
    std::wstring out;
    for (const char* p = path; *p; ++p)
        out += (wchar_t)(unsigned char)*p;
    // The build runs on the Linux side; Wine shows its root as drive Z:.
    if (!out.empty() && out[0] == L'/')
        out = L"Z:" + out;
    for (wchar_t& c : out)
        if (c == L'/')
            c = L'\\';
    return out;
}

// ---------------------------------------------------------------------------

ExtModule::ExtModule(const std::wstring& file)
{
    m_module = LoadLibraryW(file.c_str());
    if (m_module) {
        m_getClassObject = (GetClassObjectFn)(void*)GetProcAddress(m_module, "DllGetClassObject");
        m_canUnloadNow = (CanUnloadNowFn)(void*)GetProcAddress(m_module, "DllCanUnloadNow");
    }
}

ExtModule::~ExtModule()
{
    if (m_module)
        FreeLibrary(m_module);
}

// Whichever step fails, the caller gets its HRESULT. The out pointer is cleared first, so it is
// null even when no factory could be had.
HRESULT ExtModule::Create(REFIID iid, void** out) const
{
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = GetClassObject(CLSID_ShellExt, IID_IClassFactory, (void**)&factory);
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, iid, out);
    // The factory is let go whether or not an object was made; a made object carries its own
    // reference, which the caller must release.
    factory->Release();
    return hr;
}

const ExtModule& BuiltModule()
{
    // Loaded on the first call and kept until the process ends.
    static ExtModule module(BuildPath(LX_EXT_DLL));
    return module;
}

// ---------------------------------------------------------------------------

STDMETHODIMP DropDataObject::QueryInterface(REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject))
        return E_NOINTERFACE;
    *ppv = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP DropDataObject::QueryGetData(FORMATETC* format)
{
    // The medium is a set of bits, so a request that allows others besides global memory is
    // accepted too. With m_failGetData set every request is refused, and GetData follows because
    // it asks here first.
    return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) && !m_failGetData
               ? S_OK
               : DV_E_FORMATETC;
}

STDMETHODIMP DropDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (QueryGetData(format) != S_OK)
        return DV_E_FORMATETC;
    // DROPFILES, then the names one after another, each with its terminator, and one more.
    std::wstring list;
    // The names "a" and "bc" give a, 0, b, c, 0, 0: six characters or 12 bytes, which with the
    // 20-byte header makes a block of 32.
    for (const std::wstring& name : m_names) {
        list += name;
        list += L'\0';
    }
    list += L'\0';
    SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!memory)
        return E_OUTOFMEMORY;
    BYTE* bytes = (BYTE*)GlobalLock(memory);
    DROPFILES* header = (DROPFILES*)bytes;
    // The offset of the names in bytes from the start of the block; fWide tells the reader they
    // are wide characters.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    memcpy(bytes + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object named, the memory passes to the receiver, who frees it with
    // ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

// ---------------------------------------------------------------------------

static void RemoveTree(const std::wstring& folder)
{
    // The folder must end in a backslash, since the pattern and the full names are made by plain
    // appending.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            // Following these two entries would recurse into the same folder or climb to its
            // parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + name;
            // A read-only file could not be deleted. The directory test below uses the attributes
            // found earlier, so this reset does not disturb it.
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full + L"\\");
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &data));
        // The search handle has to be closed first, as an open one can keep the folder from being
        // removed.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

TempDir::TempDir()
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    static int counter = 0;
    for (;;) {
        wchar_t name[64];
        wsprintfW(name, L"lxext-test-%lu-%d\\", GetCurrentProcessId(), ++counter);
        m_path = std::wstring(temp) + name;
        // Creation fails for a name already there, so a folder left by an earlier process with the
        // same id is passed over for the next number. The path keeps its final backslash, which
        // the other methods and RemoveTree rely on.
        if (CreateDirectoryW(m_path.c_str(), nullptr))
            break;
    }
}

TempDir::~TempDir()
{
    // A started stand-in may still be closing its own file.
    for (int i = 0; i < 50 && Exists(m_path); ++i) {
        // Up to 50 rounds with 100 ms between them allow about five seconds; what is still there
        // after that stays, without an error.
        RemoveTree(m_path);
        if (Exists(m_path))
            Sleep(100);
    }
}

// Replaces a file of the same name. The path is returned even if the file could not be created.
std::wstring TempDir::WriteFile(const std::wstring& name, const std::string& bytes) const
{
    std::wstring full = m_path + name;
    HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
        CloseHandle(file);
    }
    return full;
}

std::wstring TempDir::MakeDir(const std::wstring& name) const
{
    std::wstring full = m_path + name;
    CreateDirectoryW(full.c_str(), nullptr);
    return full;
}

std::string ReadBytes(const std::wstring& path)
{
    std::string out;
    // Sharing reading, writing and deletion lets a file be read while another process still has it
    // open for writing. A missing file and an empty one both give an empty string.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
        out.append(buffer, got);
    CloseHandle(file);
    return out;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---------------------------------------------------------------------------

static bool KeyExists(HKEY root, const std::wstring& key)
{
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

void RegistryKeeper::Keep(HKEY root, const std::wstring& key, const wchar_t* value, bool removeCreatedKey)
{
    // A null name means the key's default value; isDefault records that, because the stored name
    // is then merely empty.
    Saved saved{root, key, value ? value : L"", value == nullptr, false, REG_NONE, {}};
    HKEY handle;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
        DWORD size = 0;
        // The first query gets the size, the second the data, and the last resize trims to what
        // was really read.
        if (RegQueryValueExW(handle, value, nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
            saved.data.resize(size);
            RegQueryValueExW(handle, value, nullptr, &saved.type, saved.data.data(), &size);
            saved.data.resize(size);
            saved.existed = true;
        }
        RegCloseKey(handle);
    } else if (removeCreatedKey) {
        // The outermost missing key goes again at the end, with all the tests put in it.
        std::wstring outer = key;
        // With key A\B\C and only A present, C is cut off because A\B is missing too, then the
        // loop stops at A\B because its parent A exists. Removing A\B later takes C with it.
        for (;;) {
            size_t slash = outer.rfind(L'\\');
            if (slash == std::wstring::npos || KeyExists(root, outer.substr(0, slash)))
                break;
            outer.resize(slash);
        }
        m_createdKeys.emplace_back(root, outer);
    }
    m_values.push_back(saved);
}

RegistryKeeper::~RegistryKeeper()
{
    // Backwards, so that a value kept twice ends with what was saved first.
    for (auto it = m_values.rbegin(); it != m_values.rend(); ++it) {
        const wchar_t* name = it->isDefault ? nullptr : it->value.c_str();
        if (it->existed)
            SetRaw(it->root, it->key, name, it->type, it->data.data(), (DWORD)it->data.size());
        else
            DeleteValue(it->root, it->key, name);
    }
    // Keys go last, because restoring a value through SetRaw would create a removed key again.
    for (const auto& key : m_createdKeys)
        RegDeleteTreeW(key.first, key.second.c_str());
}

void SetRaw(HKEY root, const std::wstring& key, const wchar_t* value, DWORD type, const void* data, DWORD size)
{
    HKEY handle;
    // Creates the missing keys on the path as well, which is what Keep's removeCreatedKey is there
    // to undo.
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(handle, value, 0, type, (const BYTE*)data, size);
    RegCloseKey(handle);
}

void SetString(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& text, DWORD type)
{
    // The size is in bytes and includes the terminator: "ab" is stored as 6 bytes, an empty text
    // as 2.
    SetRaw(root, key, value, type, text.c_str(), (DWORD)((text.size() + 1) * sizeof(wchar_t)));
}

void SetDword(HKEY root, const std::wstring& key, const wchar_t* value, DWORD number)
{
    SetRaw(root, key, value, REG_DWORD, &number, sizeof number);
}

void DeleteValue(HKEY root, const std::wstring& key, const wchar_t* value)
{
    HKEY handle;
    // Opens without creating, so deleting from a missing key does nothing and leaves no key
    // behind.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(handle, value);
    RegCloseKey(handle);
}

}  // namespace ExtTest
