// The Properties Editor opened from the Sound Effect page over the simulated driver: what it does
// to the driver when it opens, row selection by clicks anywhere in a row, live writes from the
// slider (drag, release, keys), the rows the driver rescales with the environment size, presets
// loaded from "Load :", when "Save" is offered, and what Save and Cancel leave behind.
#include <QComboBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTreeWidget>

#include "listener_property_table.h"
#include "prop_edit_dlg.h"
#include "sfx_fixture.h"
#include "ui/track_bar.h"

using namespace sfxtest;
using zelmora::CPropEditDlg;
using zelmora::CSndEfctPage;

namespace {

using Requests = std::vector<std::string>;

constexpr int kRowEnvironmentSize = 0;
constexpr int kRowDiffusion = 1;
constexpr int kRowRoom = 2;
constexpr int kRowRoomHF = 3;
constexpr int kRowDecayTime = 10;

QTreeWidget* listOf(QDialog& d)
{
    return ui::control<QTreeWidget>(d, 1005);
}
ui::TrackBar* sliderOf(QDialog& d)
{
    return ui::control<ui::TrackBar>(d, 1002);
}
QPushButton* saveOf(QDialog& d)
{
    return ui::control<QPushButton>(d, 3);
}
QComboBox* loadOf(QDialog& d)
{
    return ui::control<QComboBox>(d, 1000);
}

QString cell(QDialog& d, int row)
{
    return listOf(d)->topLevelItem(row)->text(1);
}

// A click at `x` (viewport pixels) on a row; the list moves the press to x = 10 through a posted
// event, which is delivered here.
void clickRow(QDialog& d, int row, int x, bool twice = false)
{
    QTreeWidget* list = listOf(d);
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    const QPoint at(x, r.center().y());
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// A drag of the thumb that ends at exactly `position`: held, moved, let go.
void dragTo(ui::TrackBar& slider, std::initializer_list<int> positions)
{
    slider.setSliderDown(true);
    for (int p : positions)
        slider.setSliderPosition(p);
    slider.setSliderDown(false);
}

std::string formatted(int row, const Record& record)
{
    const auto& r = zelmora::ListenerPropertyTable[static_cast<std::size_t>(row)];
    return zelmora::formatPropertyValue(r, zelmora::propertyValue(record, r.propertyId));
}

class EditorTest : public SoundEffectFixture {
protected:
    // The driver on "Livingroom" with the room level tuned by the user.
    void SetUp() override
    {
        startLink();
        link.SetEaxEnable(1);
        link.SetEnvironment(4);
        preset = driverRecord();
        tuned = preset;
        tuned.room = -2500;
        setDriverRecord(tuned.encode());
        openPage();
    }

    Record preset;
    Record tuned;
};

TEST_F(EditorTest, OpeningReloadsThePresetAndGivesTheUsersRecordBack)
{
    clearLog();
    withEditor([&](CPropEditDlg& editor, QDialog& d) {
        EXPECT_EQ(requests(),
                  (Requests{"get listener 1", "get listener 1", // opening, current
                            "set listener 15 = 31", "set listener 11 = 4", "get listener 1", // SetEnvironment
                            "get listener 1",            // preset snapshot
                            "set listener 1 = <record>", // the user's back
                            "get listener 1",            // value column
                            "get listener 12",
                            "get listener 12"})); // slider, twice: as row 0 is selected, then set up
        EXPECT_EQ(driverRecord(), tuned);
        EXPECT_EQ(editor.presetSnapshot(), preset);
        EXPECT_EQ(editor.openingSnapshot(), tuned);
        EXPECT_FALSE(saveOf(d)->isEnabled());
        EXPECT_EQ(loadOf(d)->count(), 26);
        EXPECT_EQ(loadOf(d)->currentText(), "Livingroom");
        EXPECT_EQ(d.windowTitle(), "Properties Editor");

        QTreeWidget* list = listOf(d);
        ASSERT_EQ(list->topLevelItemCount(), 12);
        EXPECT_EQ(list->headerItem()->text(0), "Property");
        EXPECT_EQ(list->headerItem()->text(1), "Value");
        const int w = list->width();
        EXPECT_EQ(list->columnWidth(0), (2 * w - 12) / 3);
        EXPECT_EQ(list->columnWidth(1), (w - 6) / 3);
        EXPECT_EQ(list->topLevelItem(1)->text(0), "Environment Diffussion");
        EXPECT_EQ(cell(d, kRowRoom), "-2500 mB");
        for (int row = 0; row < 12; ++row)
            EXPECT_EQ(cell(d, row).toStdString(), formatted(row, tuned)) << row;
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        EXPECT_EQ(sliderOf(d)->value(),
                  zelmora::valueToPosition(zelmora::ListenerPropertyTable[0], tuned.environmentSize));
        EXPECT_EQ(sliderOf(d)->maximum(), 30000);
        EXPECT_EQ(sliderOf(d)->tickInterval(), 3000);
        clearLog();
    });
    // Cancel: the page writes its copy back.
    EXPECT_EQ(requests(), (Requests{"set listener 1 = <record>"}));
    EXPECT_EQ(driverRecord(), tuned);
}

// Where a row is clicked and how; every way selects the row and moves the slider to its value.
struct ClickCase {
    const char* name;
    int x; // viewport pixels; -1: the middle of the value column
    bool twice;
};

class RowClicks : public EditorTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(RowClicks, SelectTheRowAndMoveTheSlider)
{
    const ClickCase& c = GetParam();
    withEditor([&](CPropEditDlg&, QDialog& d) {
        QTreeWidget* list = listOf(d);
        const int x = c.x >= 0 ? c.x : list->columnWidth(0) + list->columnWidth(1) / 2;
        clearLog();
        clickRow(d, kRowRoom, x, c.twice);
        EXPECT_TRUE(list->topLevelItem(kRowRoom)->isSelected());
        EXPECT_EQ(list->selectedItems().size(), 1);
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(sliderOf(d)->value(), 22500); // -2500 mB
        // Only reads: moving the slider from code writes nothing.
        const Requests log = requests();
        EXPECT_FALSE(log.empty());
        for (const std::string& r : log)
            EXPECT_EQ(r, "get listener 2");
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, RowClicks,
                         ::testing::Values(ClickCase{"ValueCell", -1, false}, ClickCase{"AtTen", 10, false},
                                           ClickCase{"NameCell", 40, false},
                                           ClickCase{"DoubleClick", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, RoomInTheMiddleWritesMinus4999AndOffersSave)
{
    withEditor([&](CPropEditDlg&, QDialog& d) {
        clickRow(d, kRowRoom, 10);
        clearLog();
        dragTo(*sliderOf(d), {15000});
        // The drag step, the release and the end of tracking each write.
        EXPECT_EQ(requests(), (Requests{"set listener 2 = -4999", "get listener 1", "set listener 2 = -4999",
                                        "get listener 1", "set listener 2 = -4999", "get listener 1"}));
        EXPECT_EQ(cell(d, kRowRoom), "-4999 mB");
        EXPECT_EQ(driverRecord().room, -4999);
        EXPECT_TRUE(saveOf(d)->isEnabled());

        // Room HF shows no unit.
        clickRow(d, kRowRoomHF, 10);
        dragTo(*sliderOf(d), {0});
        EXPECT_EQ(cell(d, kRowRoomHF), "-10000");
    });
}

TEST_F(EditorTest, KeysAndChannelClicksWriteTheThumbsPosition)
{
    withEditor([&](CPropEditDlg&, QDialog& d) {
        clickRow(d, kRowRoom, 10);
        ui::TrackBar* slider = sliderOf(d);
        slider->setFocus();
        clearLog();
        QTest::keyClick(slider, Qt::Key_End);
        // End moves to 30000 (0 mB), then its release writes the same again.
        EXPECT_EQ(requests(),
                  (Requests{"set listener 2 = 0", "get listener 1", "set listener 2 = 0", "get listener 1"}));
        EXPECT_EQ(cell(d, kRowRoom), "0 mB");
        clearLog();
        QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_EQ(requests().front(), "set listener 2 = -1999"); // 24000 of 30000
    });
}

TEST_F(EditorTest, DraggingEnvironmentSizeRefreshesTheRescaledRows)
{
    withEditor([&](CPropEditDlg&, QDialog& d) {
        ASSERT_TRUE(listOf(d)->topLevelItem(kRowEnvironmentSize)->isSelected());
        ui::TrackBar* slider = sliderOf(d);
        const QString decayBefore = cell(d, kRowDecayTime);
        // A real mouse drag of the thumb to the right.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const QPoint from = handle.center();
        const QPoint to(slider->width() * 3 / 4, from.y());
        clearLog();
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), slider->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, to);

        const Record now = driverRecord();
        EXPECT_GT(now.environmentSize, tuned.environmentSize);
        EXPECT_NE(now.decayTime, tuned.decayTime); // the driver rescaled it
        for (int row = 0; row < 12; ++row)
            EXPECT_EQ(cell(d, row).toStdString(), formatted(row, now)) << row;
        EXPECT_NE(cell(d, kRowDecayTime), decayBefore);
        // Each write of the size refills the whole column from one record read.
        const Requests log = requests();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0].rfind("set listener 12 = ", 0), 0u);
        EXPECT_EQ(log[1], "get listener 1");
    });
}

TEST_F(EditorTest, LoadedPresetAloneDoesNotOfferSave)
{
    withEditor([&](CPropEditDlg& editor, QDialog& d) {
        clearLog();
        loadOf(d)->setCurrentIndex(10);
        Q_EMIT loadOf(d)->activated(10); // "Hangar"
        EXPECT_EQ(requests(), (Requests{"set listener 15 = 31", "set listener 11 = 10", "get listener 1",
                                        "get listener 1", "get listener 1", "get listener 1",
                                        "get listener 1", "get listener 12"}));
        const Record hangar = driverRecord();
        EXPECT_EQ(hangar.environment, 10u);
        EXPECT_EQ(editor.presetSnapshot(), hangar);
        EXPECT_EQ(editor.openingSnapshot(), hangar);
        EXPECT_FALSE(saveOf(d)->isEnabled());
        EXPECT_EQ(cell(d, kRowRoom).toStdString(), formatted(kRowRoom, hangar));

        // A movement offers Save; moving back to exactly the value it had takes it away again.
        // Diffusion 1.0 is a value a position reaches exactly (Room's -1000 is not: position
        // 27000 gives -999).
        ASSERT_EQ(hangar.environmentDiffusion, 1.0f);
        clickRow(d, kRowDiffusion, 10);
        ASSERT_EQ(sliderOf(d)->value(), 30000);
        dragTo(*sliderOf(d), {15000});
        EXPECT_EQ(cell(d, kRowDiffusion), "0.500");
        EXPECT_TRUE(saveOf(d)->isEnabled());
        dragTo(*sliderOf(d), {30000});
        EXPECT_EQ(driverRecord(), hangar);
        EXPECT_FALSE(saveOf(d)->isEnabled());
    });
}

TEST_F(EditorTest, CancelAfterLoadingAnotherPresetRestoresThePreviousRecordExactly)
{
    const Record::Bytes before = driverBytes();
    const int selected = control<QComboBox>(1001)->currentIndex();
    withEditor([&](CPropEditDlg&, QDialog& d) {
        loadOf(d)->setCurrentIndex(8);
        Q_EMIT loadOf(d)->activated(8); // "Cave"
        clickRow(d, kRowDecayTime, 10);
        dragTo(*sliderOf(d), {12345});
        ASSERT_NE(driverBytes(), before);
        clearLog();
        QTest::mouseClick(ui::control<QPushButton>(d, 2), Qt::LeftButton);
    });
    EXPECT_EQ(requests(), (Requests{"set listener 1 = <record>"}));
    EXPECT_EQ(driverBytes(), before);
    EXPECT_EQ(control<QComboBox>(1001)->currentIndex(), selected);
    EXPECT_FALSE(storedCustom());
}

TEST_F(EditorTest, SavingTwiceStoresTheRecordAndAddsCustomizedOnce)
{
    QComboBox* environment = control<QComboBox>(1001);
    ASSERT_EQ(environment->count(), 27);
    for (int round = 0; round < 2; ++round) {
        withEditor([&](CPropEditDlg&, QDialog& d) {
            clickRow(d, kRowRoom, 10);
            dragTo(*sliderOf(d), {round == 0 ? 15000 : 20000});
            ASSERT_TRUE(saveOf(d)->isEnabled());
            clearLog();
            QTest::mouseClick(saveOf(d), Qt::LeftButton);
        });
        EXPECT_EQ(requests(), (Requests{"get listener 1", "get listener 1"})) << round;
        EXPECT_EQ(environment->count(), 28);
        EXPECT_EQ(environment->currentIndex(), CSndEfctPage::kItemCustomized);
        EXPECT_EQ(environment->itemText(27), "<Customized>");
        EXPECT_EQ(environment->window()->focusWidget(), environment);
        const auto stored = storedCustom();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, platform::RegType::Binary);
        const Record::Bytes now = driverBytes();
        EXPECT_EQ(stored->data, std::vector<std::uint8_t>(now.begin(), now.end()));
        EXPECT_EQ(page->customRecord(), now);
    }
    EXPECT_EQ(driverRecord().room, -3333); // 20000 of 30000 over -10000..0, truncated toward zero
}

TEST_F(EditorTest, AFullDragWritesEveryStepInOrder)
{
    withEditor([&](CPropEditDlg&, QDialog& d) {
        clickRow(d, kRowRoom, 10);
        ui::TrackBar* slider = sliderOf(d);
        clearLog();
        slider->setSliderDown(true);
        for (int p = 0; p <= 30000; p += 100)
            slider->setSliderPosition(p);
        slider->setSliderDown(false);
        std::vector<std::int32_t> written;
        for (const sim::LoggedRequest& r : driver.server.requestLog()) {
            if (r.direction == sim::Direction::Set) {
                ASSERT_EQ(r.id, 2u);
                std::int32_t v = 0;
                std::memcpy(&v, r.value.data(), 4);
                written.push_back(v);
            }
        }
        ASSERT_EQ(written.size(), 301u + 2u); // every step, the release and the end
        for (std::size_t i = 0; i + 1 < 301; ++i)
            EXPECT_LT(written[i], written[i + 1]);
        EXPECT_EQ(written.back(), 0);
    });
}

} // namespace
