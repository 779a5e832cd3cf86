// The German language pack (0x0407): tips, the environment and skin menus and the recording
// Attribute dialog in German.
#include "attribute_ids.h"
#include "language_pack.h"

namespace tumbel::res {
namespace {

using ui::ControlKind;
using ui::menu_flag::ColumnBreak;
using ui::menu_flag::EndPopup;
using ui::menu_flag::Popup;
using ui::menu_flag::Separator;
namespace style = ui::style;

// The ids run without a gap from 61204 to 61233 and match the French table row for row, so a tip
// added to one pack needs the same id in the other. The texts are plain char literals: in UTF-8 an
// umlaut takes two bytes, so "Nächster Titel" has 14 characters but 15 bytes.
constexpr ui::StringEntry kStrings[] = {
    {61204, "Ausschalten"},
    {61205, "Minimieren"},
    {61206, "Wiedergabe"},
    {61207, "Pause"},
    {61208, "Stopp"},
    {61209, "Wiederholmodus wechseln"},
    {61210, "Stummschalten"},
    {61211, "Gesangsunterdrückung"},
    {61212, "Raumklang wechseln"},
    {61213, "Vorheriger Titel"},
    {61214, "Nächster Titel"},
    {61215, "Vorspulen"},
    {61216, "Zurückspulen"},
    {61217, "Mediendatei öffnen"},
    {61218, "Datei zur Wiedergabeliste hinzufügen"},
    {61219, "Datei aus der Wiedergabeliste entfernen"},
    {61220, "Wiedergabeliste leeren"},
    {61221, "Wiedergabeliste laden"},
    {61222, "Wiedergabeliste speichern"},
    {61223, "Aufnahmequelle wählen"},
    {61224, "Aufnahme als Datei speichern"},
    {61225, "Neue Aufnahme anlegen"},
    {61226, "Aufnehmen"},
    {61227, "Aufnahme beenden"},
    {61228, "Aufnahme abspielen"},
    {61229, "Oberfläche wechseln"},
    {61230, "Lautstärke"},
    {61231, "Tonhöhe"},
    {61232, "Bildlaufleiste der Wiedergabeliste"},
    {61233, "Positionsleiste"},
};

// The list is flat and nests by its markers: Popup opens the menu and EndPopup closes it, both
// with id 0 because they name no choice. ColumnBreak on 40015 and 40028 divides the choices into
// 40002 to 40014, 40015 to 40027 (thirteen each) and 40028 alone.
constexpr ui::MenuItemTemplate kEnvironmentMenu[] = {
    {0, "Raumklang", Popup},
    {40002, "Allgemein"},
    {40003, "Gummizelle"},
    {40004, "Zimmer"},
    {40005, "Badezimmer"},
    {40006, "Wohnzimmer"},
    {40007, "Steinraum"},
    {40008, "Hörsaal"},
    {40009, "Konzertsaal"},
    {40010, "Höhle"},
    {40011, "Arena"},
    {40012, "Hangar"},
    {40013, "Flur mit Teppich"},
    {40014, "Flur"},
    {40015, "Steingang", ColumnBreak},
    {40016, "Gasse"},
    {40017, "Wald"},
    {40018, "Stadt"},
    {40019, "Gebirge"},
    {40020, "Steinbruch"},
    {40021, "Ebene"},
    {40022, "Parkplatz"},
    {40023, "Abwasserkanal"},
    {40024, "Unter Wasser"},
    {40025, "Benebelt"},
    {40026, "Schwindelig"},
    {40027, "Psychotisch"},
    {40028, "Kein Raumklang", ColumnBreak},
    {0, "", EndPopup},
};

// 32771 is the one skin this table names; the marker rows carry id 0.
constexpr ui::MenuItemTemplate kSkinMenu[] = {
    {0, "Oberfläche", Popup},
    {32771, "Standardoberfläche"},
    {0, "", Separator},
    {0, "", EndPopup},
};

// Wider than the English layout where German words are longer.
constexpr ui::ControlTemplate kAttributeControls[] = {
    {ui::kStaticId, ControlKind::GroupBox, "Abtastrate", 7, 7, 118, 78},
    {IDC_RATE_11K, ControlKind::RadioButton, "11,025 kHz", 14, 20, 70, 10, style::Group},
    {IDC_RATE_22K, ControlKind::RadioButton, "22,05 kHz", 14, 34, 70, 10},
    {IDC_RATE_44K, ControlKind::RadioButton, "44,1 kHz", 14, 48, 70, 10},
    {IDC_RATE_USER, ControlKind::RadioButton, "Eigene:", 14, 63, 48, 10},
    {IDC_USER_RATE_EDIT, ControlKind::Edit, "", 64, 62, 36, 12},
    {ui::kStaticId, ControlKind::StaticText, "kHz", 103, 64, 18, 8},
    {ui::kStaticId, ControlKind::GroupBox, "Auflösung", 132, 7, 62, 38},
    {IDC_SIZE_8, ControlKind::RadioButton, "8 Bit", 139, 19, 50, 10, style::Group},
    {IDC_SIZE_16, ControlKind::RadioButton, "16 Bit", 139, 31, 50, 10},
    {ui::kStaticId, ControlKind::GroupBox, "Kanäle", 132, 47, 62, 38},
    {IDC_MONO, ControlKind::RadioButton, "Mono", 139, 59, 50, 10, style::Group},
    {IDC_STEREO, ControlKind::RadioButton, "Stereo", 139, 71, 50, 10},
    {IDC_OK, ControlKind::PushButton, "OK", 43, 93, 50, 14, style::DefaultButton},
    {IDC_CANCEL, ControlKind::PushButton, "Abbrechen", 104, 93, 50, 14},
};

// The size follows from the controls: the right-hand frames end at 132 + 62 = 194 and the buttons
// at 93 + 14 = 107, and a margin of 7 on each gives 201 and 114. A control that grows past those
// edges needs larger totals here.
constexpr ui::DialogTemplate kAttributeTemplate{140, "Aufnahmeformat",  "MS Sans Serif", 8, 201,
                                                114, kAttributeControls};

} // namespace
} // namespace tumbel::res

// extern "C" keeps the exported name unmangled, and the visibility attribute exports it even from
// a build that hides symbols by default. The French module defines the same name, so the pack
// obtained depends on the module in which the name is looked up.
extern "C" __attribute__((visibility("default"))) const tumbel::res::ResourcePack* tumbel_resource_pack()
{
    using namespace tumbel::res;
    // Both menus are arrays of the same element type, so only their order in this list tells them
    // apart.
    return languagePack<0x0407, kStrings, kEnvironmentMenu, kSkinMenu, kAttributeTemplate>();
}
