#include "files/Touch.h"
#include "files/FolderUtils.h"
#include "engine/DateFields.h"
#include "files/FileData.h"
#include "files/FileListBuilder.h"
#include "framework/LxApp.h"
#include "framework/LxException.h"
#include "resource.h"
#include <cstdint>

// ---------------------------------------------------------------------------------------
// The settings

int CTouchSettings::ParseTouchTime(const wchar_t* text)
{
    if (!text || !*text) return 0;
    CString given(text);
    if (given == L"Now") {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        FILETIME moment;
        if (!::SystemTimeToFileTime(&now, &moment)) return 0;
        m_ftTime = moment;
        return 1;
    }
    // A date may hold blanks itself ("7 Mar 2024 10:00:00"): each blank is tried in turn
    // until the text before it is a date and the text after it a time. When none is, the
    // message is the time's of the last split with a date, else the date's of the first.
    CDateFields fields;
    unsigned int hour = 0, minute = 0, second = 0;
    CString dateError, timeError;
    bool parsed = false;
    for (int space = given.Find(L' '); space >= 0 && !parsed; space = given.Find(L' ', space + 1)) {
        CString error;
        fields = CDateFields();
        if (!ValidateDateText(fields, given.Left(space), &error)) {
            if (dateError.IsEmpty()) dateError = error;
            continue;
        }
        parsed = ParseTimeText(given.Mid(space + 1), hour, minute, second, &error, nullptr) != 0;
        if (!parsed) timeError = error;
    }
    if (!parsed) {
        const CString& message = timeError.IsEmpty() ? dateError : timeError;
        if (!message.IsEmpty()) LxMessageBox(message, MB_OK);
        return 0;
    }
    fields.m_nHour = (int)hour;
    fields.m_nMinute = (int)minute;
    fields.m_nSecond = (int)second;
    FILETIME moment;
    // A day and time that no FILETIME holds would touch with garbage.
    if (!DateFieldsToFileTime(fields, 0, moment)) return 0;
    m_ftTime = moment;
    return 1;
}

void CTouchSettings::PresetAttributes(int attrOr, int attrAnd)
{
    if (attrAnd == -1) return;
    auto preset = [attrOr, attrAnd](int bit, int& state) {
        if (!(attrOr & bit)) state = 0;
        else if (attrAnd & bit) state = 1;
    };
    preset(FILE_ATTRIBUTE_READONLY, m_nReadOnly);
    preset(FILE_ATTRIBUTE_ARCHIVE, m_nArchive);
    preset(FILE_ATTRIBUTE_HIDDEN, m_nHidden);
    preset(FILE_ATTRIBUTE_SYSTEM, m_nSystem);
}

// ---------------------------------------------------------------------------------------
// Applying the settings

namespace {

// What the settings ask of every file.
class CTouchPlan {
public:
    explicit CTouchPlan(const CTouchSettings& settings) : m_settings(settings)
    {
        if (settings.m_nMode == 0 || settings.m_nMode == 2) {
            m_pTime = &settings.m_ftTime;
            m_pCreation = settings.m_bSetCreation ? &settings.m_ftTime : nullptr;
            m_pAccess = settings.m_bSetAccess ? &settings.m_ftTime : nullptr;
        }
        const bool allLeft = settings.m_nArchive == 2 && settings.m_nHidden == 2 && settings.m_nSystem == 2 &&
                             settings.m_nReadOnly == 2;
        m_nApplyAttributes = allLeft ? 0 : settings.m_nMode;
    }

    // true when the file counts as touched; a framework exception is shown and the file
    // is not counted.
    bool Touch(const wchar_t* path) const
    {
        try {
            TouchFile(path, m_pTime, m_pCreation, m_pAccess, m_settings.m_nAddSeconds, m_settings.m_nArchive,
                      m_settings.m_nHidden, m_settings.m_nSystem, m_settings.m_nReadOnly, m_nApplyAttributes);
            return true;
        } catch (const CException& e) {
            e.ReportError(MB_OK);
            return false;
        }
    }

private:
    const CTouchSettings& m_settings;
    const FILETIME* m_pTime = nullptr;
    const FILETIME* m_pCreation = nullptr;
    const FILETIME* m_pAccess = nullptr;
    int m_nApplyAttributes = 0;
};

// Moves a time by a number of 100-nanosecond units; a result that no FILETIME holds
// leaves the time as it was.
void MoveTime(FILETIME& time, int64_t delta)
{
    const int64_t value = (int64_t)(((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime);
    if (value <= 0) return;
    if (delta < 0 ? value + delta <= 0 : value > INT64_MAX - delta) return;
    const uint64_t moved = (uint64_t)(value + delta);
    time.dwLowDateTime = (DWORD)moved;
    time.dwHighDateTime = (DWORD)(moved >> 32);
}

void ApplyState(uint32_t& attributes, uint32_t bit, int state)
{
    if (state == 0) attributes &= ~bit;
    else if (state == 1) attributes |= bit;
}

}  // namespace

void TouchFile(const wchar_t* name, const FILETIME* time, const FILETIME* creation, const FILETIME* access,
               int addSeconds, int archive, int hidden, int system, int readOnly, int applyAttributes)
{
    // By its long-path name: a file named like a device ("aux.c") is the file.
    const CString disk = RunFileOpenName(name ? CString(name) : CString());
    const wchar_t* path = disk;
    CFileData data;
    if (!data.ReadFromFile(path)) return;
    const FILETIME none = {0, 0};

    // A folder keeps its times; it is not even opened up for them.
    if (data.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY) time = nullptr;

    // These attributes would keep the new times from being written: cleared first (the
    // times written with them are the file's own), put back at the end.
    const uint32_t guarding = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool restore = false;
    if (time && (data.m_dwAttributes & guarding)) {
        const uint32_t had = data.m_dwAttributes;
        data.m_dwAttributes = 0;
        data.ApplyToFile(path);
        data.m_dwAttributes = had;
        restore = true;
    }

    if (time && addSeconds) {
        const int64_t delta = (int64_t)addSeconds * 10000000;
        MoveTime(data.m_ftLastWrite, delta);
        if (creation) MoveTime(data.m_ftCreation, delta);
        if (access) MoveTime(data.m_ftLastAccess, delta);
    } else if (time) {
        data.m_ftLastWrite = *time;
        if (creation) data.m_ftCreation = *creation;
        if (access) data.m_ftLastAccess = *access;
    } else {
        data.m_ftLastWrite = none;
        data.m_ftCreation = none;
        data.m_ftLastAccess = none;
    }

    if (applyAttributes) {
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_READONLY, readOnly);
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_ARCHIVE, archive);
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_HIDDEN, hidden);
        ApplyState(data.m_dwAttributes, FILE_ATTRIBUTE_SYSTEM, system);
    }

    uint32_t attributesToRestore = 0;
    if (restore) {
        attributesToRestore = data.m_dwAttributes;
        data.m_dwAttributes = 0;
    }
    data.ApplyToFile(path);
    if (restore) {
        data.m_ftLastWrite = none;
        data.m_dwAttributes = attributesToRestore;
        data.ApplyToFile(path);
    }
}

unsigned int TouchSelectedFiles(const CStringArray& files, CTouchPrompt& prompt)
{
    if (files.GetSize() == 0) return 0;
    CTouchSettings settings;
    {
        CWaitCursor wait;
        int attrOr = 0;
        int attrAnd = -1;
        for (int i = 0; i < files.GetSize(); ++i) {
            const DWORD attributes = ::GetFileAttributesW(files[i]);
            // A file that cannot be read may have any attribute: its box starts undecided.
            attrOr |= (int)attributes;
            if (attributes != INVALID_FILE_ATTRIBUTES) attrAnd &= (int)attributes;
        }
        settings.PresetAttributes(attrOr, attrAnd);
    }
    if (!prompt.AskTouch(settings)) return 0;

    const CTouchPlan plan(settings);
    unsigned int touched = 0;
    for (int i = 0; i < files.GetSize(); ++i)
        if (plan.Touch(files[i])) ++touched;
    return touched;
}

unsigned int CFileListBuilder::TouchFiles(const wchar_t* timeText, CTouchPrompt& prompt)
{
    if (m_Files.m_nEntries == 0) return 0;
    CTouchSettings settings;
    settings.PresetAttributes(m_nAttrOr, m_nAttrAnd);
    // A time the command line gave touches with the dialog's defaults, without asking.
    if (!(timeText && settings.ParseTouchTime(timeText)) && !prompt.AskTouch(settings)) return 0;

    const CTouchPlan plan(settings);
    unsigned int touched = 0;
    CString path;
    // Every build leaves the read cursor at the first entry; so does the touch, for the
    // next user of a kept list.
    m_Files.m_nPos = 0;
    for (int64_t i = 0; i < m_Files.m_nEntries; ++i) {
        m_Files.GetNext(path);
        if (path.IsEmpty()) break;
        if (plan.Touch(path)) ++touched;
    }
    m_Files.m_nPos = 0;
    return touched;
}
