// The ALSA PCM plugin of type "nubrex": an external filter that runs the card's effects engine on
// everything written to it and plays the result on its slave.
//
//   pcm.ostrel { type nubrex  slave.pcm "default" }
//
// Playback only. Formats FLOAT_LE, S32_LE and S16_LE, 1 to 8 channels, any rate the slave plays;
// the slave gets the client's format and channels, so the plugin converts nothing beyond its own
// float processing. The card's state comes from the driver's block in the runtime directory
// ($OSTREL_RUNTIME_DIR, else $XDG_RUNTIME_DIR/ostrel, else /tmp/ostrel-<uid>); without a driver
// the sound passes through unchanged.
//
// Threads: transfer() runs on whatever thread writes to the PCM and does no system call, lock or
// allocation; buffers are sized in hw_params() and the block is mapped by the follower's watcher.

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dsp/effects_stage.h"
#include "platform/system.h"
#include "sample_io.h"

namespace {

constexpr unsigned kMaxChannels = 8;
// Frames converted and processed at a time: transfers longer than this go in pieces.
constexpr snd_pcm_uframes_t kChunkFrames = 1024;

struct Nubrex {
    snd_pcm_extplug_t ext{};
    dsp::EffectsStage stage;
    std::vector<float> frames; // kChunkFrames interleaved frames, sized in hw_params

    explicit Nubrex(const std::filesystem::path& runtimeDir) : stage(runtimeDir) {}
};

Nubrex& self(snd_pcm_extplug_t* ext)
{
    return *static_cast<Nubrex*>(ext->private_data);
}

snd_pcm_sframes_t transfer(snd_pcm_extplug_t* ext, const snd_pcm_channel_area_t* dst,
                           snd_pcm_uframes_t dstOffset, const snd_pcm_channel_area_t* src,
                           snd_pcm_uframes_t srcOffset, snd_pcm_uframes_t size)
{
    Nubrex& n = self(ext);
    if (n.frames.empty())
        return -EBADFD;
    for (snd_pcm_uframes_t done = 0; done < size;) {
        const snd_pcm_uframes_t chunk = std::min(size - done, kChunkFrames);
        nubrex::readFrames(src, srcOffset + done, ext->format, ext->channels, chunk, n.frames.data());
        n.stage.process(n.frames.data(), chunk);
        nubrex::writeFrames(n.frames.data(), ext->slave_format, ext->slave_channels, chunk, dst,
                            dstOffset + done);
        done += chunk;
    }
    return static_cast<snd_pcm_sframes_t>(size);
}

int hwParams(snd_pcm_extplug_t* ext, snd_pcm_hw_params_t*)
{
    Nubrex& n = self(ext);
    try {
        n.frames.assign(kChunkFrames * ext->channels, 0.0f);
        if (!n.stage.prepare(ext->rate, ext->channels)) {
            SNDERR("nubrex: the card's effects cannot run at %u Hz with %u channels", ext->rate,
                   ext->channels);
            n.frames.clear();
            return -EINVAL;
        }
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

int hwFree(snd_pcm_extplug_t* ext)
{
    Nubrex& n = self(ext);
    n.frames.clear();
    n.frames.shrink_to_fit();
    return 0;
}

// Called at prepare and reset: whatever still rings from before a stop is not heard after it.
int init(snd_pcm_extplug_t* ext)
{
    self(ext).stage.reset();
    return 0;
}

int closePlugin(snd_pcm_extplug_t* ext)
{
    delete &self(ext);
    return 0;
}

void dump(snd_pcm_extplug_t* ext, snd_output_t* out)
{
    snd_output_printf(out, "Ostrel card effects (nubrex), following %s\n",
                      self(ext).stage.blockFile().c_str());
}

const snd_pcm_extplug_callback_t kCallbacks = {
    .transfer = transfer,
    .close = closePlugin,
    .hw_params = hwParams,
    .hw_free = hwFree,
    .dump = dump,
    .init = init,
    .query_chmaps = nullptr,
    .get_chmap = nullptr,
    .set_chmap = nullptr,
};

int setConstraints(snd_pcm_extplug_t& ext)
{
    unsigned formats[std::size(nubrex::kFormats)];
    for (std::size_t i = 0; i < std::size(formats); ++i)
        formats[i] = static_cast<unsigned>(nubrex::kFormats[i]);
    int err = snd_pcm_extplug_set_param_list(&ext, SND_PCM_EXTPLUG_HW_FORMAT, std::size(formats), formats);
    if (err >= 0)
        err = snd_pcm_extplug_set_param_minmax(&ext, SND_PCM_EXTPLUG_HW_CHANNELS, 1, kMaxChannels);
    // The slave plays what the client writes: same format, same channels.
    if (err >= 0)
        err = snd_pcm_extplug_set_param_link(&ext, SND_PCM_EXTPLUG_HW_FORMAT, 1);
    if (err >= 0)
        err = snd_pcm_extplug_set_param_link(&ext, SND_PCM_EXTPLUG_HW_CHANNELS, 1);
    return err;
}

int openPlugin(snd_pcm_t** pcmp, const char* name, snd_config_t* root, snd_config_t* conf,
               snd_pcm_stream_t stream, int mode)
{
    snd_config_t* slave = nullptr;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(entry, &id) < 0)
            continue;
        if (!std::strcmp(id, "comment") || !std::strcmp(id, "type") || !std::strcmp(id, "hint"))
            continue;
        if (!std::strcmp(id, "slave")) {
            slave = entry;
            continue;
        }
        SNDERR("nubrex: unknown field %s", id);
        return -EINVAL;
    }
    if (!slave) {
        SNDERR("nubrex: no slave PCM given (slave.pcm)");
        return -EINVAL;
    }
    if (stream != SND_PCM_STREAM_PLAYBACK) {
        SNDERR("nubrex: the card's effects are for playback only");
        return -EINVAL;
    }

    std::unique_ptr<Nubrex> n;
    try {
        n = std::make_unique<Nubrex>(platform::runtimeDir());
    } catch (const std::exception&) {
        return -ENOMEM;
    }
    n->ext.version = SND_PCM_EXTPLUG_VERSION;
    n->ext.name = "Ostrel card effects";
    n->ext.callback = &kCallbacks;
    n->ext.private_data = n.get();
    int err = snd_pcm_extplug_create(&n->ext, name, root, slave, stream, mode);
    if (err < 0)
        return err;
    // From here the PCM owns the plugin: closing it calls closePlugin(), which deletes it.
    Nubrex* plugin = n.release();
    err = setConstraints(plugin->ext);
    if (err < 0) {
        snd_pcm_extplug_delete(&plugin->ext);
        return err;
    }
    *pcmp = plugin->ext.pcm;
    return 0;
}

} // namespace

extern "C" {
SND_PCM_PLUGIN_DEFINE_FUNC(nubrex)
{
    return openPlugin(pcmp, name, root, conf, stream, mode);
}
SND_PCM_PLUGIN_SYMBOL(nubrex);
}
