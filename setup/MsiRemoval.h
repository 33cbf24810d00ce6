#pragma once

// Uninstalls the earlier Windows Installer package of the product, by its product code,
// silently: msiexec from the system folder, hidden, within RunAndWait's bound (a run that
// outlasts it is ended). Nothing is started when the Windows folder cannot be read or the
// msiexec path does not fit. Nothing is traced or reported.
void RemoveMsiPackage();
