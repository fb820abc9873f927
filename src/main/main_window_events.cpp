// The window's own events that read or write the settings.
#include "main/main_window.h"

namespace velmora {

void frmMain::Form_Activate() { FocusBox(); }

void frmMain::Form_Resize() {}

void frmMain::mnuCheckForUpdates_Click() {}

void frmMain::imageFaciaB_DblClick() {}

} // namespace velmora
