#pragma once
// The URL schemes that the application's web views load from: registered once per process, in main()
// (and in the web test main) before the QApplication exists, as QtWebEngine requires.

// Registers every scheme of the application with QtWebEngine. Call once, before QApplication.
void LWRegisterWebSchemes();
