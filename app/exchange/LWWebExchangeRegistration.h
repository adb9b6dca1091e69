#pragma once
// Registers the web imports, the upload, printing and the PDF exports with the deck window's
// commands (LWExchangeServices). The service addresses are read from `defaults` each time an activity
// is made, so the values in force at that moment apply. Main thread; once, before deck windows are
// made. `defaults` must outlive the registration.

class UserDefaults;
struct LWExchangeServices;

void LWRegisterWebExchangeServices(LWExchangeServices& services, UserDefaults& defaults);
