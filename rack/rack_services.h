#pragma once
// What the panel is given from outside: the operating-system services it uses and the program's
// place. A program passes the real ones (main.cpp); a test passes fakes and scripted answers.
// Build it with designated initializers, so adding a service never shifts the others.

#include <QSize>
#include <filesystem>
#include <functional>

#include "resource_module.h"
#include "ui/services.h"

namespace platform {
class CdAudio;
class Devices;
class MediaPlayer;
class Mixers;
class WaveRecorder;
} // namespace platform

namespace tumbel {

struct RackServices {
    platform::Devices& devices;    // where the driver is found
    platform::MediaPlayer& player; // the visible player
    platform::MediaPlayer& probe;  // the silent duration probe
    platform::Mixers& mixers;      // the driver's mixer: effect, karaoke and CD lines
    platform::WaveRecorder& recorder; // the recording device
    platform::CdAudio& cd;            // the CD drive: audio-CD tracks and the disc scan
    ui::Services ui;
    std::filesystem::path programDir;            // the skins' folder: the program's, or the installed one
    std::function<ResourceModule()> loadResources; // the language pack for this user
    std::function<QSize()> screenSize;           // the screen the window is placed on, in window units
    // Screen pixels per window unit on that screen (2 with QT_SCALE_FACTOR=2); absent: the ratio
    // of the screen the window is on.
    std::function<qreal()> screenScale = {};
};

} // namespace tumbel
