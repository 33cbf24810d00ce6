#pragma once
// The product's fixed names, shared by Setup and Launcher.

#define PRODUCT_TRAY_EXE L"Vantrelo.exe"
#define PRODUCT_TRAY_RUN_VALUE L"VantreloTray"
#define PRODUCT_DISPLAY_NAME L"Quorvin Vantrelo"
#define PRODUCT_SHORT_NAME L"Vantrelo"
#define PRODUCT_PROGRAMS_FOLDER L"Quorvin Utility"

#define MACHINE_RUN_KEY L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"
