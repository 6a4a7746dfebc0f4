// The class the file manager asks this library for. The installer registers the same
// identifier as a context-menu handler: {A5A2BEBB-E078-4BBB-8B21-AD9F9A5373CA}.
#pragma once
#include <windows.h>

static const CLSID CLSID_ShellExt = {
    0xa5a2bebb, 0xe078, 0x4bbb, {0x8b, 0x21, 0xad, 0x9f, 0x9a, 0x53, 0x73, 0xca}};
