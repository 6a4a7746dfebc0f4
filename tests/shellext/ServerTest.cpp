// The library as a COM server: its class object, its factory, the interfaces of its object
// and the counts that decide whether it may be unloaded.
#include "ShellExtTestSupport.h"
#include "shellext/ShellExtClsid.h"
#include <gtest/gtest.h>

using namespace ExtTest;

namespace {

// Any identifier the library does not serve.
const CLSID kOtherClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
void* const kJunk = (void*)(ULONG_PTR)0x5A5A5A5A;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuiltModule().Loaded());
        ASSERT_EQ(S_OK, BuiltModule().CanUnloadNow()) << "an earlier test left an object alive";
    }
    void TearDown() override { EXPECT_EQ(S_OK, BuiltModule().CanUnloadNow()); }
    const ExtModule& Ext() { return BuiltModule(); }
};

}  // namespace

TEST_F(ServerTest, ClassObjectIsMadeOnlyForItsClassAndItsInterfaces)
{
    void* out = kJunk;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, Ext().GetClassObject(kOtherClass, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);

    // A factory asked for an interface it lacks is not left alive.
    out = kJunk;
    EXPECT_EQ(E_NOINTERFACE, Ext().GetClassObject(CLSID_ShellExt, IID_IDataObject, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, Ext().CanUnloadNow());

    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, Ext().GetClassObject(CLSID_ShellExt, IID_IUnknown, (void**)&unknown));
    EXPECT_EQ(S_FALSE, Ext().CanUnloadNow());
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IClassFactory, (void**)&factory));
    EXPECT_EQ(3u, factory->AddRef());
    EXPECT_EQ(2u, factory->Release());
    out = kJunk;
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IContextMenu, &out));
    EXPECT_EQ(nullptr, out);

    // The lock keeps no count: only living objects hold the library.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(S_FALSE, Ext().CanUnloadNow());
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(S_OK, Ext().CanUnloadNow());
}

TEST_F(ServerTest, FactoryRefusesAggregationAndInterfacesTheObjectLacks)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, Ext().GetClassObject(CLSID_ShellExt, IID_IClassFactory, (void**)&factory));

    // The outer object is never called: the factory must refuse before it looks at it.
    void* out = kJunk;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance((IUnknown*)kJunk, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);

    // The later versions of the context-menu interface are not offered: the file manager
    // then uses the first. No object is left alive by a refused query.
    const IID* lacking[] = {&IID_IContextMenu2, &IID_IContextMenu3, &IID_IDataObject, &IID_IClassFactory};
    for (const IID* iid : lacking) {
        out = kJunk;
        EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, *iid, &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(S_OK, Ext().CanUnloadNow());
}

TEST_F(ServerTest, ObjectHasOneIdentityOverItsTwoTables)
{
    IContextMenu* menu = nullptr;
    ASSERT_EQ(S_OK, Ext().Create(IID_IContextMenu, (void**)&menu));
    EXPECT_EQ(S_FALSE, Ext().CanUnloadNow());
    EXPECT_EQ(2u, menu->AddRef());
    EXPECT_EQ(1u, menu->Release());

    IShellExtInit* init = nullptr;
    ASSERT_EQ(S_OK, menu->QueryInterface(IID_IShellExtInit, (void**)&init));
    EXPECT_NE((void*)menu, (void*)init);
    IUnknown* fromMenu = nullptr;
    IUnknown* fromInit = nullptr;
    ASSERT_EQ(S_OK, menu->QueryInterface(IID_IUnknown, (void**)&fromMenu));
    ASSERT_EQ(S_OK, init->QueryInterface(IID_IUnknown, (void**)&fromInit));
    EXPECT_EQ(fromMenu, fromInit);
    EXPECT_EQ((void*)init, (void*)fromInit);  // the unknown is the initialisation table
    IContextMenu* again = nullptr;
    ASSERT_EQ(S_OK, init->QueryInterface(IID_IContextMenu, (void**)&again));
    EXPECT_EQ(menu, again);

    void* out = kJunk;
    EXPECT_EQ(E_NOINTERFACE, init->QueryInterface(IID_IContextMenu2, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_NOINTERFACE, menu->QueryInterface(IID_IContextMenu3, &out));

    // The primary table ends with the menu-message method of the second version.
    EXPECT_EQ(S_OK, reinterpret_cast<IContextMenu2*>(menu)->HandleMenuMsg(WM_INITMENUPOPUP, 0, 0));

    // Five references now: the count is shared by both tables.
    EXPECT_EQ(4u, again->Release());
    EXPECT_EQ(3u, fromInit->Release());
    EXPECT_EQ(2u, fromMenu->Release());
    EXPECT_EQ(1u, init->Release());
    EXPECT_EQ(S_FALSE, Ext().CanUnloadNow());
    EXPECT_EQ(0u, menu->Release());
    EXPECT_EQ(S_OK, Ext().CanUnloadNow());
}

TEST_F(ServerTest, InitializeHoldsTheLatestDataObjectUntilTheObjectGoes)
{
    IShellExtInit* init = nullptr;
    ASSERT_EQ(S_OK, Ext().Create(IID_IShellExtInit, (void**)&init));

    EXPECT_EQ(E_FAIL, init->Initialize(nullptr, nullptr, nullptr));

    // A data object without a file list is refused but still held, like any other.
    DropDataObject noList({}, true);
    EXPECT_EQ(E_FAIL, init->Initialize(nullptr, &noList, nullptr));
    EXPECT_EQ(2u, noList.Count());

    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    DropDataObject one({std::wstring(windows) + L"\\no such file.txt"});
    EXPECT_EQ(S_OK, init->Initialize(nullptr, &one, nullptr));
    EXPECT_EQ(1u, noList.Count());
    EXPECT_EQ(2u, one.Count());

    EXPECT_EQ(0u, init->Release());
    EXPECT_EQ(1u, one.Count());
}

// The file manager may use objects from several threads at once: objects made and let go
// on four threads together, and one object's references taken and given back on all of
// them, leave no count behind (a lost count would keep the library loaded for ever, or
// destroy an object still held).
TEST_F(ServerTest, CountsHoldWhenThreadsUseObjectsAtOnce)
{
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, Ext().GetClassObject(CLSID_ShellExt, IID_IClassFactory, (void**)&factory));
    IContextMenu* shared = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IContextMenu, (void**)&shared));
    struct Work {
        IClassFactory* factory;
        IContextMenu* shared;
        HANDLE start;
        int failures;
    } work = {factory, shared, CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
    auto body = [](void* parameter) -> DWORD {
        Work* w = (Work*)parameter;
        WaitForSingleObject(w->start, INFINITE);
        for (int i = 0; i < 20000; ++i) {
            IContextMenu* menu = nullptr;
            if (FAILED(w->factory->CreateInstance(nullptr, IID_IContextMenu, (void**)&menu)) || !menu) {
                InterlockedIncrement((volatile LONG*)&w->failures);
                continue;
            }
            w->shared->AddRef();
            menu->Release();
            w->shared->Release();
        }
        return 0;
    };
    HANDLE threads[4];
    for (HANDLE& thread : threads)
        thread = CreateThread(nullptr, 0, body, &work, 0, nullptr);
    SetEvent(work.start);
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    CloseHandle(work.start);
    EXPECT_EQ(0, work.failures);
    EXPECT_EQ(2u, shared->AddRef());
    EXPECT_EQ(1u, shared->Release());
    EXPECT_EQ(S_FALSE, Ext().CanUnloadNow());
    EXPECT_EQ(0u, shared->Release());
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(S_OK, Ext().CanUnloadNow());
}
