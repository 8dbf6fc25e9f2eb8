// The windowless controls of a form's window as assistive technologies (AT-SPI) see them: the
// window's accessible interface has one child per control the class library describes.
#pragma once

#include <cstdint>

namespace qtbackend {

class QtWindow;

// Makes Qt ask for these interfaces for every QtWindow and for the application, which shows
// only its shown windows; call once, right after the application is made.
void InstallAccessibleFactory();

// Raises the name and text change events of a control of the window, if an assistive
// technology has met that control.
void RaiseAccessibleNameChanged(QtWindow& window, std::uintptr_t id);

}  // namespace qtbackend
