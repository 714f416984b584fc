// Prints the engine's Chromium version at configure time, so the application can name it in its user
// agent without loading the engine.
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdio>

int main() {
    std::printf("%s", qWebEngineChromiumVersion());
    return 0;
}
