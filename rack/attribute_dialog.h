#pragma once
// The Attribute dialog: the sampling rate, sample size and channels of a new recording. OK opens
// a new recording on the device with those attributes and remembers the choice in the settings
// file; Cancel changes nothing. The layout and words come from the resource module's template,
// the behaviour is the same in every language. UI thread; the dialog is modal.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "recorder_state.h"
#include "ui/dialog_template.h"

class QLineEdit;

namespace platform {
class WaveRecorder;
} // namespace platform

namespace ui {
class MessageBoxes;
} // namespace ui

namespace tumbel {

// The user rate typed in kilohertz, in hertz truncated toward zero, as a decimal number with a
// point or a comma ("11,025" is what a German or French user types). Reads the leading number as
// the classic conversion does: "8 kHz" gives 8000, text without a number gives 0. nullopt for a
// value that no 32-bit rate can hold.
std::optional<int> userRateHz(const QString& text);

// The lowest and highest rate "User Define:" accepts, inclusive.
inline constexpr int kMinUserRate = 8000;
inline constexpr int kMaxUserRate = 48000;

class AttributeDialog {
public:
    struct Context {
        const ui::DialogTemplate& dialog;
        std::filesystem::path settingsFile;
        platform::WaveRecorder& recorder;
        RecorderState& state;
        ui::MessageBoxes& messages;
        QWidget* parent = nullptr;
    };

    explicit AttributeDialog(Context context);
    ~AttributeDialog();

    // Shows the dialog until OK succeeds or it is cancelled; QDialog::Accepted after OK.
    int DoModal();

private:
    void OnInitDialog();
    void OnRadio(int id);
    void OnOK();

    Context c_;
    std::unique_ptr<QDialog> window_;
    QLineEdit* edit_ = nullptr;
};

} // namespace tumbel
