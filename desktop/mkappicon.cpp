// mkappicon: writes the control panel's icon as a PNG file for the desktop's icon theme, from the
// same drawing the applet shows in the control panel, so the launcher and the window agree.
//
//   mkappicon SIZE OUT.png

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include <QGuiApplication>

#include "platform/safe_file.h"
#include "ui/card_icon.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: mkappicon SIZE OUT.png\n", stderr);
        return 2;
    }
    const std::string_view sizeText = argv[1];
    int size = 0;
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (error != std::errc() || end != sizeText.data() + sizeText.size() || size < 16 || size > 512) {
        std::fputs("mkappicon: SIZE must be 16 to 512\n", stderr);
        return 2;
    }
    // QPainter on a QImage needs the GUI application for its fonts and raster engine.
    QGuiApplication app(argc, argv);
    const QByteArray png = ui::cardIconPng(size);
    const std::string path = argv[2];
    if (png.isEmpty()) {
        std::fprintf(stderr, "mkappicon: cannot encode %s\n", path.c_str());
        return 1;
    }
    const std::error_code written =
        platform::replaceFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                              platform::kSharedFileMode);
    if (written) {
        std::fprintf(stderr, "mkappicon: cannot write %s: %s\n", path.c_str(), written.message().c_str());
        return 1;
    }
    return 0;
}
