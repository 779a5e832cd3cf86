/*
 * Decodes a mixer request, runs it against the model and encodes the outcome as a reply. handle()
 * works in two stages: capability, open and subscribe requests are served without a handle, while
 * the rest need a session that Open has given one. The session carries this state from one request
 * to the next, and a successful Subscribe ends its use for requests. Value changes are only
 * collected in changes, for the caller to pass on.
 */
#include "mixer_service.h"

namespace sim {
namespace {

namespace mw = platform::mixer_wire;
namespace wire = platform::wire;
using platform::MixerResult;

// Error replies rely on the default and carry a result code with no payload.
std::vector<std::uint8_t> reply(MixerResult result, std::span<const std::uint8_t> payload = {})
{
    return wire::encodeReply(static_cast<std::uint32_t>(result), payload);
}

// A successful outcome as a reply, provided its payload fits the buffer the client offered.
std::vector<std::uint8_t> replyWith(MixerResult result, const mw::Writer& w, std::size_t capacity)
{
    if (result != MixerResult::Success)
        return reply(result);
    // A payload exactly as large as the buffer still fits; a larger one is refused whole rather
    // than cut short.
    if (w.bytes.size() > capacity)
        return reply(MixerResult::InvalidParam);
    return reply(result, w.bytes);
}

// The count goes first so that the reader knows how many entries follow. An empty list is a single
// zero word.
template <typename T> void writeList(mw::Writer& w, const std::vector<T>& list)
{
    w.u32(static_cast<std::uint32_t>(list.size()));
    for (const T& item : list) {
        if constexpr (std::is_same_v<T, std::uint32_t>)
            w.u32(item);
        else
            mw::write(w, item);
    }
}

} // namespace

std::vector<std::uint8_t> MixerService::handle(std::size_t device, MixerSession& session,
                                               const wire::Request& request,
                                               std::vector<MixerChange>& changes)
{
    const auto kind = static_cast<mw::Kind>(request.header.kind);
    const std::size_t capacity = request.output.size();
    mw::Reader in(request.input);
    mw::Writer out;

    if (session.events)
        return reply(MixerResult::InvalidHandle); // an event stream takes no more requests
    if (!model_.hasMixer(device))
        return reply(MixerResult::BadDeviceId);

    // These kinds work without a handle. Others leave through default and meet the handle test
    // that follows.
    switch (kind) {
    case mw::Kind::Caps: {
        auto caps = model_.caps(device);
        if (caps)
            mw::write(out, caps.value);
        return replyWith(caps.result, out, capacity);
    }
    case mw::Kind::Open:
        // A session gets one handle; a second Open on it is refused.
        if (session.handle != 0 || !in.atEnd())
            return reply(MixerResult::InvalidParam);
        session.handle = nextHandle_++;
        // 0 marks a session that is not opened, so the counter skips it when it wraps: after
        // 4294967295 comes 1.
        if (nextHandle_ == 0)
            nextHandle_ = 1;
        out.u32(session.handle);
        return replyWith(MixerResult::Success, out, capacity);
    case mw::Kind::Subscribe: {
        auto handle = in.u32();
        // Only a session that has not been opened can become an event stream, and 0 is refused
        // because it would read as not opened.
        if (!handle || *handle == 0 || !in.atEnd() || session.handle != 0)
            return reply(MixerResult::InvalidParam);
        session.handle = *handle;
        session.events = true;
        return reply(MixerResult::Success);
    }
    default:
        break;
    }

    if (session.handle == 0)
        return reply(MixerResult::InvalidHandle);
    // The remaining kinds start with up to three words, so they are read once here. Each case then
    // tests which must be present and which must be absent.
    auto a = in.u32();
    auto b = in.u32();
    auto c = in.u32();
    switch (kind) {
    case mw::Kind::LineInfo: {
        // The selector is checked against the last accepted value before it is cast to LineBy.
        if (!a || !b || !c || !in.atEnd() || *a > static_cast<std::uint32_t>(mw::LineBy::LineId))
            return reply(MixerResult::InvalidParam);
        auto line = model_.line(device, static_cast<mw::LineBy>(*a), *b, *c);
        if (line)
            mw::write(out, line.value);
        return replyWith(line.result, out, capacity);
    }
    case mw::Kind::ControlByType: {
        // This request has exactly two words, so a third one makes it invalid.
        if (!a || !b || c)
            return reply(MixerResult::InvalidParam);
        auto control = model_.controlByType(device, *a, *b);
        if (control)
            mw::write(out, control.value);
        return replyWith(control.result, out, capacity);
    }
    case mw::Kind::LineControls: {
        if (!a || b)
            return reply(MixerResult::InvalidParam);
        auto controls = model_.lineControls(device, *a);
        if (controls)
            writeList(out, controls.value);
        return replyWith(controls.result, out, capacity);
    }
    case mw::Kind::GetValues: {
        if (!a || !b || !c || !in.atEnd())
            return reply(MixerResult::InvalidParam);
        auto values = model_.values(device, *a, *b, *c);
        if (values)
            writeList(out, values.value);
        return replyWith(values.result, out, capacity);
    }
    case mw::Kind::ListTexts: {
        if (!a || !b || !c || !in.atEnd())
            return reply(MixerResult::InvalidParam);
        auto texts = model_.listTexts(device, *a, *b, *c);
        if (texts)
            writeList(out, texts.value);
        return replyWith(texts.result, out, capacity);
    }
    case mw::Kind::SetValues: {
        // After control id, channels and items comes the number of values. It is limited before
        // the loop, so a huge count cannot make the vector grow. Whether it equals channels times
        // items is left to setValues.
        auto count = in.u32();
        if (!a || !b || !c || !count || *count > mw::kMaxValues)
            return reply(MixerResult::InvalidParam);
        std::vector<std::uint32_t> values;
        for (std::uint32_t i = 0; i < *count; ++i) {
            auto v = in.u32();
            if (!v)
                return reply(MixerResult::InvalidParam);
            values.push_back(*v);
        }
        if (!in.atEnd())
            return reply(MixerResult::InvalidParam);
        bool changed = false;
        auto result = model_.setValues(device, *a, *b, *c, values, changed);
        // Setting a control to what it already shows succeeds without an entry here.
        if (changed)
            changes.push_back({device, *a});
        return reply(result);
    }
    default:
        // An unknown kind gets this answer only on an opened session; before that the handle test
        // replies InvalidHandle.
        return reply(MixerResult::InvalidParam);
    }
}

} // namespace sim
