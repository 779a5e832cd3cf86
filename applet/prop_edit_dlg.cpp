/*
 * Runs an editor whose working copy is the driver itself: each slider move is written at once and
 * the record is read back. Selecting a row reads that property and places the slider; moving the
 * slider writes the property, refreshes the value column and decides whether Save is available.
 * Three record copies support this: the current one, the one found on opening and the plain
 * preset, and Save needs the first to differ from both others. Loading a preset resets all three.
 * Row numbers index the list and ListenerPropertyTable alike, so both must keep the same order.
 */
#include "prop_edit_dlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

#include "drvctl/presets.h"
#include "drvctl/property_sets.h"
#include "listener_property_table.h"
#include "res/sound_effect_resources.h"
#include "ui/dialog_builder.h"
#include "ui/string_table.h"

namespace zelmora {

using drvctl::EaxListenerProperties;

namespace {

constexpr int kTickEvery = 3000;
const QColor kValueTextColour(0, 0, 255);

QString resString(int id)
{
    return ui::loadString(res::soundEffectStrings(), id);
}

} // namespace

CPropEditDlg::CPropEditDlg(drvctl::DriverLink& link, QWidget* parent) : m_link(link), m_parent(parent) {}

CPropEditDlg::~CPropEditDlg() = default;

// Builds, fills and runs the window, then destroys it. The record copies are members and stay
// behind, so OnInitDialog has to read them afresh on the next call.
int CPropEditDlg::DoModal()
{
    m_window = std::make_unique<QDialog>(m_parent, Qt::Dialog | Qt::WindowTitleHint |
                                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QDialog& dialog = *m_window;
    ui::buildDialog(dialog, res::kPropEditTemplate);
    dialog.setModal(true);

    m_btnSave = ui::control<QPushButton>(dialog, res::IDC_SAVE);
    m_slider = ui::control<ui::TrackBar>(dialog, res::IDC_PROPERTY_SLIDER);
    m_cmbLoad = ui::control<QComboBox>(dialog, res::IDC_LOAD_PRESET);
    auto* list = ui::control<QTreeWidget>(dialog, res::IDC_PROPERTY_LIST);
    auto* cancel = ui::control<QPushButton>(dialog, res::IDC_CANCEL);

    // The handlers are live from the start, as the list reports the first selection while the
    // dialog is still being set up.
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, &dialog,
                     [this] { UpdateSliderFromSelection(); });
    m_slider->scrolled = [this](ui::TrackBarCode code, int position) { OnHScroll(code, position); };
    // activated reports only the user's choices, so filling the box and setting its index in
    // OnInitDialog loads no preset.
    QObject::connect(m_cmbLoad, &QComboBox::activated, &dialog, [this] { OnSelchangeLoad(); });
    // Save writes nothing itself, as the driver already holds every change that succeeded.
    QObject::connect(m_btnSave, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    OnInitDialog();
    const int result = dialog.exec();

    // These widgets belong to the dialog and die with it, so the pointers are dropped first.
    m_btnSave = nullptr;
    m_slider = nullptr;
    m_cmbLoad = nullptr;
    m_window.reset();
    return result;
}

void CPropEditDlg::OnInitDialog()
{
    auto* list = ui::control<QTreeWidget>(*m_window, res::IDC_PROPERTY_LIST);
    m_listCtrl.SubclassWindow(*list);

    // Both copies must be taken before SetEnvironment below replaces the driver's record with the
    // preset.
    readRecord(m_openingSnapshot);
    readRecord(m_current);

    // The driver's pristine version of the record's preset, then the user's record back.
    m_link.SetEnvironment(m_current.environment);
    readRecord(m_presetSnapshot);
    const EaxListenerProperties::Bytes current = m_current.encode();
    // Without this write the driver would stay on the plain preset and the user's adjustments
    // would be gone.
    m_link.SetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, current);

    for (int id = res::IDS_ENV_FIRST; id <= res::IDS_ENV_LAST; ++id)
        m_cmbLoad->addItem(resString(id));
    // Adding the first item made it current, so the index is set in any case; -1 shows no choice
    // when the environment is not one of the presets.
    m_cmbLoad->setCurrentIndex(
        m_current.environment < drvctl::kPresetCount ? static_cast<int>(m_current.environment) : -1);

    m_btnSave->setEnabled(false);

    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, kValueTextColour);
    list->setPalette(palette);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting would break the match between list rows and table rows.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setHeaderLabels({resString(res::IDS_COLUMN_PROPERTY), resString(res::IDS_COLUMN_VALUE)});
    const int w = list->width();
    // The two widths add up to about w - 6: at w = 300 they are 196 and 98, together 294.
    list->setColumnWidth(0, (2 * w - 12) / 3);
    list->setColumnWidth(1, (w - 6) / 3);
    for (const ListenerPropertyRow& row : ListenerPropertyTable)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{resString(row.nameId), QString()}));

    // Has to follow the adding of the rows, as setValueCell skips a row that does not exist.
    FillValueColumn();
    list->setCurrentItem(list->topLevelItem(0));

    m_slider->setRange(0, kSliderSteps);
    m_slider->setTickInterval(kTickEvery);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(kSliderSteps / 5);
    // Selecting the first row above already ran this, but before the slider had its range, and a
    // slider limits its value to the range; hence the second call.
    UpdateSliderFromSelection();
}

void CPropEditDlg::readRecord(EaxListenerProperties& into)
{
    // A failed read leaves the record as it was.
    EaxListenerProperties::Bytes bytes{};
    if (m_link.GetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, bytes))
        into = EaxListenerProperties::decode(bytes);
}

void CPropEditDlg::setValueCell(int row, double value)
{
    auto* list = ui::control<QTreeWidget>(*m_window, res::IDC_PROPERTY_LIST);
    if (QTreeWidgetItem* item = list->topLevelItem(row))
        item->setText(1, QString::fromStdString(formatPropertyValue(
                             ListenerPropertyTable[static_cast<std::size_t>(row)], value)));
}

// Takes all twelve values from one read of the whole record, which also brings m_current up to
// date for the Save test.
void CPropEditDlg::FillValueColumn()
{
    readRecord(m_current);
    for (std::size_t row = 0; row < ListenerPropertyTable.size(); ++row)
        setValueCell(static_cast<int>(row), propertyValue(m_current, ListenerPropertyTable[row].propertyId));
}

// Gives -1 when nothing is selected. The list allows a single selection, so the first hit is the
// only one.
int CPropEditDlg::firstSelectedRow() const
{
    auto* list = ui::control<QTreeWidget>(*m_window, res::IDC_PROPERTY_LIST);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

// Asks the driver for the property instead of using m_current. Diffusion at 0.5, for example, puts
// the slider at 15000; a failed read puts it at 0.
void CPropEditDlg::UpdateSliderFromSelection()
{
    const int row = firstSelectedRow();
    if (row < 0) {
        m_slider->setEnabled(false);
        return;
    }
    m_slider->setEnabled(true);
    const ListenerPropertyRow& property = ListenerPropertyTable[static_cast<std::size_t>(row)];
    PropertyBytes bytes{};
    int position = 0;
    if (m_link.GetListenerProperty(property.propertyId, bytes))
        position = valueToPosition(property, propertyValue(property.propertyId, bytes));
    // Moved by code: the slider reports nothing, so nothing is written.
    m_slider->setValue(position);
}

void CPropEditDlg::OnHScroll(ui::TrackBarCode code, int position)
{
    // The position handed in counts only for the two thumb codes; for the others the slider's own
    // position is taken.
    if (code != ui::TrackBarCode::ThumbTrack && code != ui::TrackBarCode::ThumbPosition)
        position = m_slider->sliderPosition();
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    const ListenerPropertyRow& property = ListenerPropertyTable[static_cast<std::size_t>(row)];
    const PropertyBytes value = positionToValue(property, position);
    if (m_link.SetListenerProperty(property.propertyId, value)) {
        if (property.propertyId == drvctl::DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE) {
            // The driver rescales the properties that follow the environment size.
            FillValueColumn();
        } else {
            // The record is read back for the Save test, while the cell shows the value just sent:
            // Room at position 15000 reads "-4999 mB".
            readRecord(m_current);
            setValueCell(row, propertyValue(property.propertyId, value));
        }
    }
    updateSaveButton();
}

// The comparison is exact, so returning the slider to its old place can still count as a change:
// Room at -1000 sits at position 27000, which writes -999.
void CPropEditDlg::updateSaveButton()
{
    m_btnSave->setEnabled(recordsDiffer(m_current, m_openingSnapshot) &&
                          recordsDiffer(m_current, m_presetSnapshot));
}

void CPropEditDlg::OnSelchangeLoad()
{
    const int item = m_cmbLoad->currentIndex();
    if (item < 0)
        return;
    // The item's index is the preset number, so the box must list the presets in environment
    // order.
    m_link.SetEnvironment(static_cast<std::uint32_t>(item));
    readRecord(m_presetSnapshot);
    readRecord(m_current);
    // The loaded preset becomes the new starting point, and Save stays off until a property is
    // changed from it.
    readRecord(m_openingSnapshot);
    FillValueColumn();
    // The selected row has not changed, so no signal would move the slider to the new value.
    UpdateSliderFromSelection();
    m_btnSave->setEnabled(false);
}

} // namespace zelmora
