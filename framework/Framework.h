// The framework layer in one include: strings, arrays, files, exceptions,
// the application object with its profile, and the message box.
#pragma once
#include "LxString.h"
#include "ByteString.h"
#include "LxArray.h"
#include "LxException.h"
#include "LxFile.h"
#include "LxApp.h"
#include "LxMessageBox.h"
