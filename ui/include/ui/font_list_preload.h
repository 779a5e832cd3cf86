#pragma once
// Loads the system's font list on a thread of its own, so that the first text measured or drawn
// on the UI thread finds it ready instead of reading the font configuration itself, which takes
// several milliseconds. Worth it where the UI thread has other work, or waits, before its first
// text. Qt's font database may be used from any thread.
//
// It waits for its thread when it goes, which must be before the application object goes.

#include <thread>

namespace ui {

class FontListPreload {
public:
    FontListPreload();
    ~FontListPreload();
    FontListPreload(const FontListPreload&) = delete;
    FontListPreload& operator=(const FontListPreload&) = delete;

private:
    std::thread thread_;
};

} // namespace ui
