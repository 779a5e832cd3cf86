#include "playback.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cd_track_path.h"
#include "platform/media.h"

namespace tumbel {

// One operation: the subscribers hear of it once, when the outermost batch ends.
class Playback::Batch {
public:
    explicit Batch(Playback& model) : model_(model)
    {
        if (model_.batchDepth_++ == 0)
            before_ = model_.snapshot();
    }
    ~Batch()
    {
        if (--model_.batchDepth_ == 0)
            model_.flush(before_);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    Playback& model_;
    Snapshot before_;
};

Playback::Subscription::Subscription(Subscription&& other) noexcept
    : model_(std::exchange(other.model_, nullptr)), id_(other.id_)
{
}

Playback::Subscription& Playback::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        Subscription gone(std::move(*this));
        model_ = std::exchange(other.model_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

Playback::Subscription::~Subscription()
{
    if (!model_)
        return;
    auto& listeners = model_->listeners_;
    std::erase_if(listeners, [this](const auto& l) { return l.first == id_; });
}

Playback::Playback(platform::MediaPlayer& player, platform::MediaPlayer& probe, platform::CdAudio& cd)
    : player_(player), media_(player, probe, cd_), cd_(cd, media_, [this](bool trackEnded) {
          if (trackEnded)
              entryFinished();
          else
              deviceNoticed();
      })
{
    player_.setEndOfStreamHandler([this](std::int32_t) { entryFinished(); });
    player_.setPlayStateHandler([this](int before, int now) {
        // Only the player's own giving up lands here with no file: the model never unloads it.
        if (now == platform::play_state::kNoFile && before != now && failed_ && road_ == &media_)
            failed_(currentEntry().path);
        deviceNoticed();
    });
}

Playback::~Playback()
{
    // The player outlives the model: its events must not reach a model that is gone.
    player_.setEndOfStreamHandler({});
    player_.setPlayStateHandler({});
}

// A play replaced, stopped or failed, or the player changed its state by itself: nothing of the
// list moved, only what plays may have.
void Playback::deviceNoticed()
{
    Batch batch(*this);
    pending_ |= kTransport;
}

Playback::Subscription Playback::subscribe(Listener listener)
{
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return Subscription(this, id);
}

Playback::Snapshot Playback::snapshot() const
{
    return {listVersion_, current_, selected_, top_, repeat_, media_.videoHidden()};
}

void Playback::keepIndicesInside()
{
    const int last = std::max(0, count() - 1);
    current_ = std::clamp(current_, 0, last);
    top_ = std::clamp(top_, 0, last);
    if (selected_ < -1 || selected_ >= count())
        selected_ = -1;
}

void Playback::flush(const Snapshot& before)
{
    keepIndicesInside();
    const Snapshot now = snapshot();
    unsigned changes = std::exchange(pending_, 0u);
    if (now.listVersion != before.listVersion)
        changes |= kList | kCurrent; // the current entry may be another one at the same index
    if (now.current != before.current)
        changes |= kCurrent;
    if (now.selected != before.selected)
        changes |= kSelection;
    if (now.top != before.top)
        changes |= kTop;
    if (now.repeat != before.repeat)
        changes |= kRepeat;
    if (now.videoHidden != before.videoHidden)
        changes |= kVideo;
    if (changes == 0)
        return;
    // A copy: a listener may subscribe or leave while it is told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        (*listener)(changes);
}

PlaylistEntry Playback::currentEntry() const
{
    if (list_.empty())
        return kept_;
    return entry(std::clamp(current_, 0, count() - 1));
}

Road& Playback::roadFor(const std::string& path)
{
    return IsCdTrackPath(path) ? static_cast<Road&>(cd_) : static_cast<Road&>(media_);
}

void Playback::takeUp(int index)
{
    road_ = &roadFor(entry(index).path);
}

// A shuffle index: the C generator's value scaled onto the list, as a single-precision product.
// Play takes what it draws (the one value that lands past the end counts as the last entry);
// the other steps draw again until the index lies inside and, with more than one entry, is not
// the current one.
int Playback::shuffleDraw(Draw rule) const
{
    const int n = count();
    for (;;) {
        const int r = static_cast<int>(static_cast<float>(std::rand() % 32768) * (1.0f / 32767) * n);
        if (rule == Draw::Play)
            return std::min(r, n - 1);
        if (r >= n || (n > 1 && r == current_))
            continue;
        return r;
    }
}

void Playback::play()
{
    Batch batch(*this);
    pending_ |= kTransport;
    if (list_.empty())
        return;
    const int playState = media_.playState();
    takeUp(current_);
    if (!road().resumes(playState)) {
        if (road().keepsPlaying())
            return;
        if (repeat_ == kShuffle) {
            current_ = shuffleDraw(Draw::Play);
            restart_ = true;
        }
    }
    takeUp(current_);
    if (road().play(entry(current_), playState, restart_))
        restart_ = false;
}

void Playback::pause()
{
    Batch batch(*this);
    pending_ |= kTransport;
    road().pause();
}

void Playback::stop()
{
    Batch batch(*this);
    pending_ |= kTransport | kSeek;
    road().stop(list_.empty());
}

void Playback::toggleMute()
{
    Batch batch(*this);
    pending_ |= kMute;
    media_.setMute(!media_.mute());
    road().muteChanged(media_.mute());
}

void Playback::setVolume(int volume)
{
    Batch batch(*this);
    pending_ |= kVolume;
    media_.setVolume(volume);
    road().volumeChanged(media_.volume());
}

void Playback::previous()
{
    if (list_.empty())
        return;
    stepTo(repeat_ == kShuffle ? shuffleDraw(Draw::Avoiding) : (current_ == 0 ? count() - 1 : current_ - 1));
}

void Playback::next()
{
    if (list_.empty())
        return;
    stepTo(repeat_ == kShuffle ? shuffleDraw(Draw::Avoiding) : (current_ + 1 == count() ? 0 : current_ + 1));
}

// Previous and Next wrap whatever the repeat mode; the entry becomes current and the list's top.
void Playback::stepTo(int index)
{
    Batch batch(*this);
    pending_ |= kTransport;
    current_ = top_ = index;
    takeUp(index);
    road().start(entry(index), StartKind::Step);
}

void Playback::forward()
{
    Batch batch(*this);
    pending_ |= kSeek;
    road().skip(+1, currentEntry());
}

void Playback::backward()
{
    Batch batch(*this);
    pending_ |= kSeek;
    road().skip(-1, currentEntry());
}

void Playback::playEntry(int index)
{
    if (index < 0 || index >= count())
        return;
    Batch batch(*this);
    pending_ |= kTransport;
    selected_ = current_ = index;
    takeUp(index);
    road().start(entry(index), StartKind::Entry);
}

// Nothing more plays: back to the first entry at its start, a media entry for the transport.
void Playback::stopAtStart()
{
    top_ = current_ = 0;
    media_.rewind();
    restart_ = true;
    road_ = &media_;
    cd_.forgetPause();
}

void Playback::entryFinished()
{
    Batch batch(*this);
    pending_ |= kTransport;
    const int n = count();
    if (n == 0) {
        media_.hideVideo();
        stopAtStart();
        return;
    }
    int next = current_;
    if (repeat_ == kRepeatOff || repeat_ == kRepeatAll) {
        if (restart_) {
            next = 0;
            restart_ = false;
        } else {
            next = current_ + 1;
        }
        if (next >= n) {
            if (repeat_ == kRepeatOff) {
                stopAtStart();
                return;
            }
            next = 0;
        }
    } else if (repeat_ == kShuffle) {
        next = shuffleDraw(Draw::Avoiding);
    }
    next = std::clamp(next, 0, n - 1);
    current_ = top_ = next;
    takeUp(next);
    road().start(entry(next), StartKind::Automatic);
}

void Playback::seekPress(double fraction, bool onThumb)
{
    Batch batch(*this);
    // A grab of the thumb is a seek once it is let go.
    if (!onThumb)
        pending_ |= kSeek;
    pending_ |= kTransport;
    road().seekPress(fraction, onThumb, currentEntry());
}

void Playback::seekDrag(double fraction)
{
    Batch batch(*this);
    road().seekDrag(fraction, currentEntry());
}

void Playback::seekRelease(double fraction)
{
    Batch batch(*this);
    pending_ |= kSeek | kTransport;
    road().seekRelease(fraction, currentEntry());
}

void Playback::seekDragged(double from, double to)
{
    Batch batch(*this);
    seekPress(from, true);
    seekDrag(to);
    seekRelease(to);
}

void Playback::open(const std::optional<std::string>& path)
{
    Batch batch(*this);
    pending_ |= kTransport;
    if (path) {
        road_ = &roadFor(*path);
        const double length = road().open(*path);
        list_.assign(1, PlaylistEntry{*path, length, road().probedTags()});
        listChanged();
        top_ = 0;
        current_ = 0;
        selected_ = -1;
        cd_.forgetPause();
    }
    road().presentVideo();
    restart_ = false;
}

bool Playback::add(const std::string& path)
{
    return insert(count(), path);
}

bool Playback::insert(int at, const std::string& path)
{
    Road& probing = roadFor(path);
    const double length = probing.lengthToAdd(path, road());
    // A path that cannot be played is left out; the current entry's road stays as it is.
    if (length == 0)
        return false;
    Batch batch(*this);
    at = std::clamp(at, 0, count());
    const bool wasEmpty = list_.empty();
    list_.insert(list_.begin() + at, {path, length, probing.probedTags()});
    listChanged();
    // The entries keep their indices' meaning: what was current stays current.
    if (!wasEmpty) {
        if (at <= current_)
            ++current_;
        if (selected_ >= at)
            ++selected_;
        if (at < top_)
            ++top_;
    }
    return true;
}

void Playback::append(PlaylistEntry e)
{
    Batch batch(*this);
    list_.push_back(std::move(e));
    listChanged();
}

void Playback::removeSelected()
{
    const int s = selected_;
    if (s < 0 || s >= count())
        return;
    Batch batch(*this);
    list_.erase(list_.begin() + s);
    listChanged();
    // Playback is not touched, even when the entry removed is the one that plays.
    if (s <= current_) {
        current_ = std::max(0, current_ - 1);
        if (s <= top_)
            top_ = std::max(0, top_ - 1);
    } else if (s <= top_) {
        top_ = std::max(0, top_ - 1);
    }
    restart_ = true;
    selected_ = -1;
}

void Playback::clear()
{
    if (list_.empty())
        return;
    Batch batch(*this);
    kept_ = currentEntry();
    list_.clear();
    listChanged();
    top_ = 0;
    current_ = 0;
    restart_ = true;
    selected_ = -1;
}

void Playback::load(const std::vector<std::string>& paths)
{
    Batch batch(*this);
    list_.clear();
    listChanged();
    top_ = 0;
    current_ = 0;
    selected_ = -1;
    appendPlayable(paths);
}

void Playback::extend(const std::vector<std::string>& paths)
{
    Batch batch(*this);
    appendPlayable(paths);
    listChanged();
}

void Playback::appendPlayable(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // Loading never opens the drive: CD tracks count only while it is open.
        Road& probing = roadFor(path);
        const double length = probing.probeLength(path);
        if (length != 0)
            list_.push_back({path, length, probing.probedTags()});
    }
}

void Playback::loadUnprobed(std::vector<std::string> paths)
{
    Batch batch(*this);
    list_.clear();
    list_.reserve(paths.size());
    for (std::string& path : paths)
        list_.push_back({std::move(path), kUnknownLength, {}, true});
    listChanged();
    top_ = 0;
    current_ = 0;
    selected_ = -1;
    probeFrom_ = 0;
}

// An entry that cannot be played leaves as removeSelected takes one out, except that what was
// current stays so unless it is the one leaving: then the entry after it is, from its start.
void Playback::eraseAt(int index)
{
    list_.erase(list_.begin() + index);
    listChanged();
    if (index < current_)
        --current_;
    else if (index == current_)
        restart_ = true;
    if (index < selected_)
        --selected_;
    else if (index == selected_)
        selected_ = -1;
    if (index < top_)
        --top_;
}

// True when the entry stayed.
bool Playback::probeAt(std::size_t index)
{
    PlaylistEntry& e = list_[index];
    Road& probing = roadFor(e.path);
    const double length = probing.probeLength(e.path);
    pending_ |= kLengths;
    if (length == 0) {
        eraseAt(static_cast<int>(index));
        return false;
    }
    e.length = length;
    e.tags = probing.probedTags();
    e.unprobed = false;
    return true;
}

bool Playback::probeNow(int index)
{
    if (index < 0 || index >= count() || !entry(index).unprobed)
        return index >= 0 && index < count();
    Batch batch(*this);
    return probeAt(static_cast<std::size_t>(index));
}

bool Playback::probeSome(std::chrono::steady_clock::duration budget)
{
    Batch batch(*this);
    const auto end = std::chrono::steady_clock::now() + budget;
    // Entries added or removed since may have moved some before the place reached: a pass that
    // finds nothing ahead looks once more from the start.
    for (bool wrapped = false;;) {
        while (probeFrom_ < list_.size() && !list_[probeFrom_].unprobed)
            ++probeFrom_;
        if (probeFrom_ >= list_.size()) {
            if (wrapped)
                return false;
            wrapped = true;
            probeFrom_ = 0;
            continue;
        }
        if (probeAt(probeFrom_))
            ++probeFrom_;
        if (std::chrono::steady_clock::now() >= end)
            return true;
    }
}

void Playback::scanForDisc()
{
    if (!discScan_ || cd_.holding())
        return;
    if (!discListed_) {
        std::optional<std::vector<PlaylistEntry>> tracks = cd_.discTracks();
        if (!tracks)
            return;
        Batch batch(*this);
        discListed_ = true;
        list_.insert(list_.end(), tracks->begin(), tracks->end());
        listChanged();
        return;
    }
    if (!cd_.discGone())
        return;
    Batch batch(*this);
    // Every CD track goes, also those added by hand or from a playlist file; the current index
    // moves back by those that stood before it.
    int before = 0;
    for (std::size_t i = list_.size(); i-- > 0;) {
        if (IsCdTrackPath(list_[i].path)) {
            if (static_cast<int>(i) < current_)
                ++before;
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    listChanged();
    if (before > 0) {
        selected_ = -1;
        current_ -= before;
        top_ = current_;
    }
    discListed_ = false;
}

void Playback::select(int row)
{
    Batch batch(*this);
    selected_ = row;
}

void Playback::scrollTo(int top)
{
    Batch batch(*this);
    top_ = top;
}

void Playback::cue(int index)
{
    Batch batch(*this);
    current_ = index;
}

void Playback::resume(int index, double seconds)
{
    if (index < 0 || index >= count())
        return;
    Batch batch(*this);
    pending_ |= kTransport | kSeek;
    current_ = index;
    takeUp(index);
    if (road_ == &media_)
        media_.cueAt(entry(index).path, seconds);
    restart_ = false;
}

double Playback::placeInCurrent() const
{
    if (list_.empty() || road_ != &media_)
        return 0;
    return media_.placeIn(entry(current_).path);
}

void Playback::cycleRepeat()
{
    setRepeatMode((repeat_ + 1) % 4);
}

void Playback::setRepeatMode(int mode)
{
    Batch batch(*this);
    // A value outside the four modes would index past the repeat labels: repeat off instead.
    repeat_ = mode >= kRepeatOff && mode <= kShuffle ? mode : kRepeatOff;
}

void Playback::close()
{
    Batch batch(*this);
    pending_ |= kTransport;
    cd_.closeIfOpen();
}

} // namespace tumbel
