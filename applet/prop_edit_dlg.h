#pragma once
// CPropEditDlg: the Properties Editor. A modal dialog over the driver's listener record: a list
// of the twelve tunable properties with their values, one slider that writes the selected
// property to the driver as it moves, a "Load :" choice of the 26 presets, and Save / Cancel.
// The dialog touches nothing but the driver; its caller learns only which button ended it and
// keeps or undoes the driver's record accordingly.
//
// The object outlives its windows: DoModal makes a fresh window each time, so nothing of an
// earlier showing survives but the driver's state. UI thread only; every driver request blocks.

#include <QDialog>
#include <memory>

#include "drvctl/driver_link.h"
#include "drvctl/listener.h"
#include "prop_list_ctrl.h"
#include "ui/track_bar.h"

class QComboBox;
class QPushButton;

namespace zelmora {

class CPropEditDlg {
public:
    explicit CPropEditDlg(drvctl::DriverLink& link, QWidget* parent = nullptr);
    ~CPropEditDlg();
    CPropEditDlg(const CPropEditDlg&) = delete;
    CPropEditDlg& operator=(const CPropEditDlg&) = delete;

    // Shows the dialog and waits until it ends: QDialog::Accepted for "Save", Rejected for
    // "Cancel", Escape or the close box.
    int DoModal();

    // The dialog's window while it is shown, else null.
    QDialog* window() const { return m_window.get(); }

    // What the dialog holds while it is shown.
    const drvctl::EaxListenerProperties& presetSnapshot() const { return m_presetSnapshot; }
    const drvctl::EaxListenerProperties& currentRecord() const { return m_current; }
    const drvctl::EaxListenerProperties& openingSnapshot() const { return m_openingSnapshot; }

private:
    void OnInitDialog();
    void FillValueColumn();
    void UpdateSliderFromSelection();
    void OnHScroll(ui::TrackBarCode code, int position);
    void OnSelchangeLoad();

    int firstSelectedRow() const;
    void readRecord(drvctl::EaxListenerProperties& into);
    void setValueCell(int row, double value);
    void updateSaveButton();

    drvctl::DriverLink& m_link;
    QWidget* m_parent;
    std::unique_ptr<QDialog> m_window;

    CPropListCtrl m_listCtrl;
    drvctl::EaxListenerProperties m_presetSnapshot;
    drvctl::EaxListenerProperties m_current;
    drvctl::EaxListenerProperties m_openingSnapshot;
    QPushButton* m_btnSave = nullptr;
    ui::TrackBar* m_slider = nullptr;
    QComboBox* m_cmbLoad = nullptr;
};

} // namespace zelmora
