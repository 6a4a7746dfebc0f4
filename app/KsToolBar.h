// CKsToolBar: the main window's toolbar. The main window owns one for its whole life;
// the buttons, their images and the kept layout come with the toolbar's own code.
#pragma once
#include "framework/LxWnd.h"

class CKsToolBar : public CWnd {
public:
    CKsToolBar() = default;
};
