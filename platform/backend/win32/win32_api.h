// <windows.h> and <shellapi.h> without the macros that would rename the seam's own methods
// (CreateWindow, DrawText, MessageBox): this backend calls the A functions by name.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#undef CreateWindow
#undef DrawText
#undef MessageBox
