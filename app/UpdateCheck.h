// Update check: the maker's update library "Tidewatch64.dll", loaded from the program's
// folder only, and only when it is present, says whether a newer version exists; the user may then request it
// by e-mail through the default mail program.
#pragma once
#include "framework/LxString.h"

// Where the library looks for version information, in this order, and where update
// requests are mailed to.
extern const wchar_t* const kProductVersionInfoAddress;
extern const wchar_t* const kMakerVersionInfoAddress;
extern const wchar_t* const kUpdateRequestAddress;

// The library's export: versions address, program path (lower case), current and
// newest version (three ints each, filled by the library), a flag passed as FALSE.
typedef int (*CheckForUpdateFn)(const wchar_t* versionsAddress, const wchar_t* programPath,
                                int* currentVersion, int* newestVersion, int flag);
// What CheckForUpdate answers.
enum {
    UPDATE_NEWER_AVAILABLE = 0,
    UPDATE_NO_INFORMATION_FIRST = 1,   // 1, 2, 3: try the other address
    UPDATE_NO_INFORMATION_LAST = 3,
    UPDATE_UP_TO_DATE = 6
};

// Loads the library from the program's folder, frees it again at once; whether it could
// be loaded. Asked only when the main window opens: a windowless run loads no library.
bool IsUpdateLibraryPresent();
// The library's full name: in the program's folder, or in the folder set here (tests
// stand in a library of their own; an empty folder restores the program's). Returns the
// previous folder.
CString UpdateLibraryPath();
CString SetUpdateLibraryFolder(const CString& folder);

// The "Check for updates..." command: asks the library, then tells the user.
void RunUpdateCheck();

// Asks whether to request the newest version and composes the request mail;
// false when the user declines, true once the mail link went to the shell.
bool RequestUpdateMail(const int currentVersion[3], const int newestVersion[3]);

// Pieces of the request, each on its own so that the mail can be checked.
// "%d.%d.%d" of v[2], v[1], v[0].
CString FormatUpdateVersion(const int version[3]);
// The body: greeting, versions, then the registered owner (only a name with a blank
// in it) and organisation, each on a line of its own.
CString BuildUpdateMailBody(const CString& appName, const int currentVersion[3], const int newestVersion[3],
                            const CString& registeredOwner, const CString& registeredOrganization);
// Escapes a text for a mailto link: line ends as "%0a", and every character a mailto
// value cannot hold as it is as %xx of its UTF-8 bytes.
CString EscapeForMailLink(const CString& text);
// "mailto:<address>?&subject=<exe name>%20Updates&body=<escaped body>", the address and
// the name escaped here.
CString BuildUpdateMailLink(const CString& address, const CString& exeName, const CString& escapedBody);
// The registered owner and organisation of the machine (empty when not set).
void ReadRegisteredOwner(CString& owner, CString& organization);

// The request link is handed to this function; the default opens it through the
// shell. Tests replace it; returns the previous one (nullptr restores the default).
typedef void (*UpdateLinkOpener)(const CString& link);
UpdateLinkOpener SetUpdateLinkOpener(UpdateLinkOpener opener);
