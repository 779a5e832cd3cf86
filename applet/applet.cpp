#include "applet.h"

#include <QTimer>
#include <algorithm>
#include <cstring>
#include <span>

#include "platform/debug.h"
#include "res/applet_icon.h"
#include "res/resources.h"
#include "tonvane_prop_sheet.h"
#include "ui/string_table.h"

namespace zelmora {
namespace {

// The trace line of each message of the protocol (CPL_SELECT and unknown messages have none).
const char* traceLine(std::uint32_t message)
{
    switch (message) {
    case cpl::CPL_INIT:
        return "CPL_INIT\n";
    case cpl::CPL_GETCOUNT:
        return "CPL_GETCOUNT\n";
    case cpl::CPL_INQUIRE:
        return "CPL_INQUIRE\n";
    case cpl::CPL_DBLCLK:
        return "CPL_DBLCLK\n";
    case cpl::CPL_STOP:
        return "CPL_STOP\n";
    case cpl::CPL_EXIT:
        return "CPL_EXIT\n";
    case cpl::CPL_NEWINQUIRE:
        return "CPL_NEWINQUIRE\n";
    case cpl::CPL_STARTWPARMS:
        return "CPL_STARTWPARMS\n";
    default:
        return nullptr;
    }
}

std::int32_t copyResource(cpl::ResourceRequest& request, std::span<const std::uint8_t> bytes)
{
    request.size = bytes.size();
    if (!request.buffer || request.size > request.capacity)
        return 0;
    std::memcpy(request.buffer, bytes.data(), request.size);
    return 1;
}

} // namespace

Applet::Applet(platform::Devices& devices, platform::Mixers& mixers,
               platform::directx::DirectXPresence& directx, ui::Services services)
    : m_link(devices), m_mixer(mixers), m_context{m_link, m_mixer, directx, services}
{
}

std::int32_t Applet::CPlApplet(cpl::WindowHandle, std::uint32_t message, std::intptr_t, std::intptr_t param2)
{
    if (const char* line = traceLine(message))
        platform::debug::output(line);

    switch (message) {
    case cpl::CPL_INIT:
        if (m_nInitCount == 0 && !startUp())
            return 0;
        ++m_nInitCount;
        return 1;
    case cpl::CPL_GETCOUNT:
        return 1;
    case cpl::CPL_INQUIRE:
        if (auto* info = reinterpret_cast<cpl::CplInfo*>(param2))
            *info = cpl::CplInfo{res::IDI_APPLET, res::IDS_APPLET_NAME, res::IDS_APPLET_DESCRIPTION, 0};
        return 0;
    case cpl::CPL_DBLCLK:
        openSheet();
        return 0;
    case cpl::CPL_EXIT:
        // An exit without a matching init must not push the count below zero: the next init
        // would then skip the start-up and load without a driver.
        if (m_nInitCount > 0 && --m_nInitCount == 0)
            m_link.FreeDevicePath();
        return 0;
    case cpl::CPL_NEWINQUIRE:
        return 1;
    case cpl::CPL_LOADRESOURCE:
        return param2 ? loadResource(*reinterpret_cast<cpl::ResourceRequest*>(param2)) : 0;
    default:
        return 0;
    }
}

bool Applet::startUp()
{
    // The mixer is opened only to prove that the driver's mixer exists.
    if (!m_mixer.OpenDriverMixer(nullptr))
        return false;
    m_mixer.CloseDriverMixer();
    if (!m_link.InitAudioDevice())
        return false;
    if (!m_link.CheckDevicePath())
        return false;
    m_link.GetCodecVendorId(); // a failed read leaves the record as it was: an unknown codec
    m_link.IdentifyCodec();
    return true;
}

void Applet::openSheet()
{
    const QString caption = ui::loadString(res::stringTable(), res::IDS_SHEET_CAPTION);
    CTonvanePropSheet sheet(m_context, caption, nullptr, 0);
    if (sheetOpened) {
        // Runs once the modal loop has started, so the hook may close the sheet.
        QTimer::singleShot(0, &sheet, [this, &sheet] { sheetOpened(sheet); });
    }
    sheet.doModal();
}

std::int32_t Applet::loadResource(cpl::ResourceRequest& request)
{
    switch (request.kind) {
    case cpl::ResourceKind::String: {
        const QString text = ui::loadString(res::stringTable(), request.id);
        if (text.isEmpty())
            return 0;
        const QByteArray utf8 = text.toUtf8();
        return copyResource(request, std::span(reinterpret_cast<const std::uint8_t*>(utf8.constData()),
                                               static_cast<std::size_t>(utf8.size())));
    }
    case cpl::ResourceKind::Icon:
        return request.id == res::IDI_APPLET ? copyResource(request, res::appletIconPng()) : 0;
    }
    return 0;
}

} // namespace zelmora
