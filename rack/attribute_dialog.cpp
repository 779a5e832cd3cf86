#include "attribute_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/profile.h"
#include "platform/waverec.h"
#include "res/attribute_ids.h"
#include "ui/dialog_builder.h"
#include "ui/services.h"

namespace tumbel {
namespace {

using namespace res;

constexpr std::string_view kSection = "Recording";
// The field takes as many characters as the classic 15-byte buffer held.
constexpr int kUserRateChars = 14;

// One group of radio buttons: its settings key, its default and the value each button stands for.
struct Choice {
    int id;
    int value;
};
struct Group {
    std::string_view key;
    int fallback;
    int AttributeChoice::*chosen;
    int RecordingFormat::*applied;
    Choice choices[4];
};
// The user rate is not in the table: its value comes from the field.
constexpr Group kGroups[] = {
    {"SampRate",
     IDC_RATE_44K,
     &AttributeChoice::rate,
     &RecordingFormat::rate,
     {{IDC_RATE_11K, 11025}, {IDC_RATE_22K, 22050}, {IDC_RATE_44K, 44100}, {0, 0}}},
    {"SampSize",
     IDC_SIZE_16,
     &AttributeChoice::size,
     &RecordingFormat::bits,
     {{IDC_SIZE_8, 8}, {IDC_SIZE_16, 16}, {0, 0}, {0, 0}}},
    {"Channels",
     IDC_STEREO,
     &AttributeChoice::channels,
     &RecordingFormat::channels,
     {{IDC_MONO, 1}, {IDC_STEREO, 2}, {0, 0}, {0, 0}}},
};

const Group* groupOf(int id)
{
    if (id == IDC_RATE_USER)
        return &kGroups[0];
    for (const Group& g : kGroups)
        for (const Choice& c : g.choices)
            if (c.id != 0 && c.id == id)
                return &g;
    return nullptr;
}

} // namespace

std::optional<int> userRateHz(const QString& text)
{
    std::string s = text.trimmed().toStdString();
    for (char& ch : s)
        if (ch == ',')
            ch = '.';
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+')
        ++first;
    double kiloHertz = 0;
    // Only the leading number counts; no number at all reads as 0.
    if (std::from_chars(first, last, kiloHertz).ec != std::errc())
        kiloHertz = 0;
    const double hertz = std::trunc(kiloHertz * 1000);
    if (!std::isfinite(hertz) || hertz < std::numeric_limits<int>::min() ||
        hertz > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(hertz);
}

AttributeDialog::AttributeDialog(Context context) : c_(std::move(context)) {}

AttributeDialog::~AttributeDialog() = default;

int AttributeDialog::DoModal()
{
    window_ = std::make_unique<QDialog>(c_.parent, Qt::Dialog | Qt::WindowTitleHint |
                                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QDialog& dialog = *window_;
    ui::buildDialog(dialog, c_.dialog);
    dialog.setModal(true);

    edit_ = ui::control<QLineEdit>(dialog, IDC_USER_RATE_EDIT);
    if (edit_)
        edit_->setMaxLength(kUserRateChars);
    for (const int id : {IDC_RATE_11K, IDC_RATE_22K, IDC_RATE_44K, IDC_RATE_USER, IDC_SIZE_8, IDC_SIZE_16,
                         IDC_MONO, IDC_STEREO}) {
        // Toggled rather than clicked: the arrow keys move the mark inside a group too.
        if (auto* radio = ui::control<QAbstractButton>(dialog, id))
            QObject::connect(radio, &QAbstractButton::toggled, &dialog, [this, id](bool on) {
                if (on)
                    OnRadio(id);
            });
    }
    if (auto* ok = ui::control<QPushButton>(dialog, IDC_OK))
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] { OnOK(); });
    if (auto* cancel = ui::control<QPushButton>(dialog, IDC_CANCEL))
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    OnInitDialog();
    const int result = dialog.exec();
    edit_ = nullptr;
    window_.reset();
    return result;
}

void AttributeDialog::OnInitDialog()
{
    for (const Group& g : kGroups) {
        const int id = platform::profile::readInt(c_.settingsFile, kSection, g.key, g.fallback);
        c_.state.choice.*g.chosen = id;
        // An id that is no button of the group (a hand-edited file) marks none; OK then keeps the
        // value the recorder had.
        if (groupOf(id) == &g)
            if (auto* radio = ui::control<QAbstractButton>(*window_, id))
                radio->setChecked(true);
    }
}

void AttributeDialog::OnRadio(int id)
{
    if (const Group* g = groupOf(id))
        c_.state.choice.*g->chosen = id;
}

void AttributeDialog::OnOK()
{
    RecorderState& s = c_.state;
    if (s.choice.rate == IDC_RATE_USER) {
        const QString typed = edit_ ? edit_->text().left(kUserRateChars) : QString();
        const std::optional<int> rate = userRateHz(typed);
        s.userRate = rate.value_or(0);
        if (!rate || *rate < kMinUserRate || *rate > kMaxUserRate) {
            c_.messages.ask(window_.get(), {.text = QStringLiteral("Invalid Sampling Rate!"),
                                            .caption = QStringLiteral("ERROR"),
                                            .icon = ui::MessageIcon::Warning,
                                            .buttons = ui::MessageButtons::Ok});
            if (edit_)
                edit_->setFocus(Qt::OtherFocusReason);
            return;
        }
    }

    // A device that cannot be opened leaves the dialog open: OK may be tried again, or Cancel.
    if (c_.recorder.open() != platform::WaveRecError::Ok)
        return;
    s.deviceOpen = true;

    for (const Group& g : kGroups) {
        const int id = s.choice.*g.chosen;
        if (id == IDC_RATE_USER)
            s.format.rate = s.userRate;
        for (const Choice& c : g.choices)
            if (c.id != 0 && c.id == id)
                s.format.*g.applied = c.value;
    }

    // The device is told the record as the classic wave format states it; what it does with
    // values it cannot take is its own matter, and it keeps its own format then.
    const RecordingFormat& f = s.format;
    platform::WaveRecFormat wave;
    wave.channels = static_cast<std::uint16_t>(f.channels);
    wave.samplesPerSec = static_cast<std::uint32_t>(f.rate);
    wave.avgBytesPerSec = static_cast<std::uint32_t>((f.bits / 8) * f.rate * f.channels);
    wave.blockAlign = static_cast<std::uint16_t>((f.bits * f.channels) / 8);
    wave.bitsPerSample = static_cast<std::uint16_t>(f.bits);
    c_.recorder.setFormat(wave);
    s.formatShown = true;

    // Write failures are not reported: the recording is open all the same, and the next dialog
    // starts from the defaults.
    for (const Group& g : kGroups)
        platform::profile::writeInt(c_.settingsFile, kSection, g.key, s.choice.*g.chosen);
    window_->accept();
}

} // namespace tumbel
