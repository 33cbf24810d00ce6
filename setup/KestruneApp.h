#pragma once
#include "AppFramework.h"

// The application: its InitInstance upgrades the product in place.
class CKestruneApp : public CWinApp {
  public:
    CKestruneApp();
    ~CKestruneApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
